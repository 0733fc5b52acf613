// Every operation names its own failure: a server error without a message gives the operation's
// text and the status.
#include <functional>

#include "route_spy.h"

using FallbackTest = CatalogueFixture;

TEST_F(FallbackTest, EveryOperationReportsItsOwnFailureText) {
    const QString c = QStringLiteral("c-1");
    const QString s = QStringLiteral("s-1");
    const UploadSource small = UploadSource::fromBytes(QStringLiteral("a.txt"), "abc");
    const struct {
        const char* path;
        std::function<QString(ApiService&)> fail;
        const char* text;
    } cases[] = {
        {"api/conversations", [](ApiService& a) { return failure(a.getConversations()); },
         "Lỗi tải danh sách hội thoại"},
        {"api/conversations/c-1/messages", [&](ApiService& a) { return failure(a.getMessages(c)); },
         "Lỗi tải tin nhắn"},
        {"api/conversations/c-1/pinned-messages",
         [&](ApiService& a) { return failure(a.getPinnedMessages(c)); },
         "Lỗi tải tin nhắn đã ghim"},
        {"api/conversations/c-1/receipts", [&](ApiService& a) { return failure(a.getReceipts(c)); },
         "Lỗi tải trạng thái tin nhắn"},
        {"api/conversations/c-1/library",
         [&](ApiService& a) { return failure(a.getLibrary(c, LibraryKind::Media, {}, 8)); },
         "Lỗi tải ảnh, file, link"},
        {"api/conversations/c-1/hide",
         [&](ApiService& a) { return failure(a.hideConversation(c)); }, "Lỗi xoá hội thoại"},
        {"api/conversations/c-1/mute",
         [&](ApiService& a) { return failure(a.muteConversation(c, std::nullopt)); },
         "Lỗi cài đặt thông báo"},
        {"api/conversations/c-1/avatar/remove",
         [&](ApiService& a) { return failure(a.removeGroupAvatar(c)); }, "Lỗi xoá ảnh nhóm"},
        {"api/messages/m-1/details",
         [](ApiService& a) { return failure(a.getMessageDetails(QStringLiteral("m-1"))); },
         "Lỗi tải chi tiết tin nhắn"},
        {"api/messages/m-1/reactions",
         [](ApiService& a) { return failure(a.getReactions(QStringLiteral("m-1"))); },
         "Lỗi tải danh sách cảm xúc"},
        {"api/users/contacts", [](ApiService& a) { return failure(a.getContacts()); },
         "Lỗi tải danh bạ"},
        {"api/users/online", [](ApiService& a) { return failure(a.getOnlineUserIds()); },
         "Lỗi tải trạng thái online"},
        {"api/users/avatar/remove", [](ApiService& a) { return failure(a.removeAvatar()); },
         "Lỗi xoá ảnh đại diện"},
        {"api/chat-settings", [](ApiService& a) { return failure(a.getChatSettings()); },
         "Lỗi tải cài đặt chat"},
        {"api/source-conversations/types",
         [](ApiService& a) { return failure(a.getSourceTypes()); }, "Lỗi tải danh sách loại nhóm"},
        {"api/source-conversations/join",
         [](ApiService& a) { return failure(a.joinSourceConversation("HD", "X")); },
         "Lỗi tham gia nhóm trao đổi"},
        {"api/files/upload", [&](ApiService& a) { return failure(a.uploadFile(c, small)); },
         "Lỗi tải file lên"},
        {"api/storage/upload", [&](ApiService& a) { return failure(a.uploadStorageFile(small)); },
         "Lỗi tải file lên"},
        {"api/storage/items", [](ApiService& a) { return failure(a.getStorageItems({})); },
         "Lỗi tải kho cá nhân"},
        {"api/storage/items/s-1/update",
         [&](ApiService& a) { return failure(a.updateStorageItem(s, std::nullopt, {})); },
         "Lỗi cập nhật dữ liệu"},
        {"api/storage/items/s-1/delete",
         [&](ApiService& a) { return failure(a.deleteStorageItem(s)); }, "Lỗi xoá dữ liệu"},
        {"api/storage/items/s-1/restore",
         [&](ApiService& a) { return failure(a.restoreStorageItem(s)); }, "Lỗi khôi phục dữ liệu"},
        {"api/storage/items/s-1/purge",
         [&](ApiService& a) { return failure(a.purgeStorageItem(s)); }, "Lỗi xoá vĩnh viễn"},
        {"api/storage/items/s-1/to-chat",
         [&](ApiService& a) { return failure(a.copyStorageItemToChat(s, c)); }, "Lỗi gửi từ kho"},
        {"api/storage/from-message",
         [](ApiService& a) { return failure(a.saveMessageToStorage(QStringLiteral("m-1"))); },
         "Lỗi lưu vào kho"},
        {"api/storage/batch/delete",
         [&](ApiService& a) { return failure(a.deleteStorageItems({s})); }, "Lỗi xoá dữ liệu"},
        {"api/storage/batch/restore",
         [&](ApiService& a) { return failure(a.restoreStorageItems({s})); },
         "Lỗi khôi phục dữ liệu"},
        {"api/storage/batch/tags",
         [&](ApiService& a) { return failure(a.addStorageTags({s}, {})); }, "Lỗi thêm tag"},
        {"api/storage/batch/purge",
         [&](ApiService& a) { return failure(a.purgeStorageItems({s})); }, "Lỗi khi xoá"},
        {"api/storage/trash/empty", [](ApiService& a) { return failure(a.emptyStorageTrash()); },
         "Lỗi dọn thùng rác"},
        {"api/storage/tags", [](ApiService& a) { return failure(a.getStorageTags()); },
         "Lỗi tải danh sách tag"},
        {"api/storage/usage", [](ApiService& a) { return failure(a.getStorageUsage()); },
         "Lỗi tải dung lượng kho"},
    };
    for (const auto& row : cases) {
        force(QString::fromUtf8(row.path), 500, {}, {}, 1);
        EXPECT_EQ(row.fail(*api), QString::fromUtf8(row.text) + QString::fromUtf8(" (mã 500)"))
            << row.path;
    }
}
