#pragma once

#include <QList>
#include <QMetaObject>
#include <optional>

#include "viewmodels/proxy_login_vm.h"

// Answers the proxy's questions from a script, and records them.
struct ScriptedUser {
    struct Question {
        QString proxyName;
        bool rejected;
    };
    ProxyLoginVM& vm;
    QList<std::optional<ProxyCredentials>> answers;
    QList<Question> asked;

    explicit ScriptedUser(ProxyLoginVM& v) : vm(v) {
        QObject::connect(&vm, &ProxyLoginVM::changed, &vm, [this] {
            if (!vm.shown()) return;
            asked.append({vm.proxyName(), vm.rejected()});
            const std::optional<ProxyCredentials> answer =
                answers.isEmpty() ? std::nullopt : answers.takeFirst();
            // Answered from the event loop, as a person would.
            QMetaObject::invokeMethod(
                &vm,
                [this, answer] {
                    if (answer)
                        vm.submit(answer->user, answer->password);
                    else
                        vm.cancel();
                },
                Qt::QueuedConnection);
        });
    }
};
