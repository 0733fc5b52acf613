#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value whose copies share one immutable instance: copying a record that holds a
// large value (a conversation's last message) costs one reference count instead of a copy of
// every field. A change assigns a new value.
template <typename T>
class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(const T& value) : m_value(std::make_shared<const T>(value)) {}
    SharedOptional(T&& value) : m_value(std::make_shared<const T>(std::move(value))) {}
    SharedOptional(const std::optional<T>& value) {
        if (value) m_value = std::make_shared<const T>(*value);
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    void reset() { m_value.reset(); }
    std::optional<T> toOptional() const {
        return m_value ? std::optional<T>(*m_value) : std::nullopt;
    }

    // Copies of one value are equal without comparing their fields.
    friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
        if (a.m_value == b.m_value) return true;
        return a.m_value && b.m_value && *a.m_value == *b.m_value;
    }

private:
    std::shared_ptr<const T> m_value;
};
