#include "seed_content.h"

namespace devserver {

namespace {

const QString kBoard = QStringLiteral("Ban Giám đốc");
const QString kTech = QStringLiteral("Phòng Kỹ thuật");
const QString kSales = QStringLiteral("Phòng Kinh doanh");
const QString kHr = QStringLiteral("Phòng Hành chính - Nhân sự");
const QString kFinance = QStringLiteral("Phòng Tài chính - Kế toán");

}  // namespace

const QList<StaffEntry>& demoStaff() {
    static const QList<StaffEntry> staff = {
        {"hung.nguyen", "Nguyễn Văn Hùng", kBoard, "Điều hành", {}},
        {"mai.pham", "Phạm Thị Mai", kBoard, "Điều hành", {}},
        {"lan.tran", "Trần Thị Lan", kTech, "Phát triển phần mềm", {}},
        {"minh.le", "Lê Văn Minh", kTech, "Phát triển phần mềm", {}},
        {"tuan.hoang", "Hoàng Anh Tuấn", kTech, "Phát triển phần mềm", {}},
        {"huong.vu", "Vũ Thị Hương", kTech, "Phát triển phần mềm", {}},
        {"tam.ha", "Hà Minh Tâm", kTech, "Phát triển phần mềm", {}},
        {"anh.nguyen", "Nguyễn Ngọc Anh", kTech, "Kiểm thử", {}},
        {"hieu.tran", "Trần Trung Hiếu", kTech, "Kiểm thử", {}},
        {"duc.dang", "Đặng Minh Đức", kTech, "Hạ tầng", {}},
        {"thao.bui", "Bùi Phương Thảo", kTech, "Hạ tầng", {}},
        {"nam.do", "Đỗ Hoàng Nam", kTech, "Hạ tầng", "chưa cập nhật"},
        {"linh.ngo", "Ngô Thùy Linh", kSales, "Kinh doanh miền Bắc", {}},
        {"quang.duong", "Dương Nhật Quang", kSales, "Kinh doanh miền Bắc", {}},
        {"ha.ly", "Lý Thu Hà", kSales, "Kinh doanh miền Bắc", {}},
        {"son.phan", "Phan Thanh Sơn", kSales, "Kinh doanh miền Nam", {}},
        {"trang.truong", "Trương Thu Trang", kSales, "Kinh doanh miền Nam", {}},
        {"khoa.dinh", "Đinh Đăng Khoa", kSales, "Kinh doanh miền Nam", "khoa.dinh"},
        {"thu.le", "Lê Minh Thư", kSales, "Chăm sóc khách hàng", {}},
        {"kien.pham", "Phạm Trung Kiên", kSales, "Chăm sóc khách hàng", {}},
        {"yen.ho", "Hồ Hải Yến", kHr, "Nhân sự", {}},
        {"phuong.mai", "Mai Thanh Phương", kHr, "Nhân sự", {}},
        {"nhung.vo", "Võ Hồng Nhung", kHr, "Nhân sự", {}},
        {"long.trinh", "Trịnh Bảo Long", kHr, "Hành chính", {}},
        {"nga.cao", "Cao Thị Nga", kHr, "Hành chính", {}},
        {"bao.lam", "Lâm Gia Bảo", kFinance, "Kế toán", {}},
        {"hoa.to", "Tô Thị Hoa", kFinance, "Kế toán", {}},
        {"thanh.chu", "Chu Văn Thành", kFinance, "Kế toán", {}},
        {"vy.luong", "Lương Tường Vy", kFinance, "Tài chính", {}},
        {"dung.ta", "Tạ Quốc Dũng", kFinance, "Tài chính", {}},
    };
    return staff;
}

const QStringList& chatLines() {
    static const QStringList lines = {
        "Mọi người xem giúp mình tài liệu này nhé.",
        "Ok, mình sẽ kiểm tra lại trong chiều nay.",
        "Cảm ơn bạn nhiều!",
        "Mình đang họp, lát nữa trả lời nhé.",
        "Bản mới đã cập nhật trên máy chủ thử nghiệm.",
        "Có ai thấy lỗi đăng nhập sáng nay không?",
        "Mình gặp rồi, đã báo bên hạ tầng.",
        "Chiều nay 3 giờ họp giao ban nhé.",
        "Đã nhận, cảm ơn anh.",
        "Phần này cần sửa lại giao diện cho gọn hơn.",
        "Em gửi báo cáo tuần trước 5 giờ chiều nay ạ.",
        "Khách hàng phản hồi tốt về bản demo hôm qua.",
        "Nhớ cập nhật tiến độ lên bảng công việc nhé.",
        "Mình xin nghỉ phép thứ Sáu này.",
        "Ai có thể hỗ trợ mình phần kiểm thử không?",
        "Để mình làm cho.",
        "Tuyệt vời 👍",
        "Hôm nay ăn trưa ở đâu mọi người?",
        "Quán phở đầu ngõ nhé.",
        "Đã sửa xong, mọi người thử lại giúp mình.",
        "Vẫn còn lỗi ở màn hình cài đặt.",
        "Mình sẽ xem lại log của máy chủ.",
        "Tốc độ tải trang đã nhanh hơn nhiều rồi.",
        "Cuối tuần này có triển khai không anh?",
        "Có, tối thứ Bảy lúc 22 giờ.",
        "Mình đã gửi email xác nhận cho khách.",
        "Hợp đồng đã ký xong, chờ chuyển khoản.",
        "Bạn gửi lại file mới nhất giúp mình.",
        "Đang xử lý, khoảng 30 phút nữa xong.",
        "Mọi người nhớ đổi mật khẩu định kỳ nhé.",
        "Sáng mai ai đến sớm mở cửa phòng họp giúp nhé.",
        "Mình đồng ý với phương án thứ hai.",
        "Cần thêm số liệu tháng trước để so sánh.",
        "Đã chuyển cho anh Hùng duyệt.",
        "Ok chốt vậy nhé!",
        "Haha 😂",
        "Chúc mừng cả nhóm! 🎉",
        "Mình vừa đẩy mã lên nhánh feature.",
        "Review giúp mình pull request với.",
        "Tài liệu hướng dẫn đã có trên thư mục chung.",
    };
    return lines;
}

const QStringList& announcements() {
    static const QStringList lines = {
        "Chào mừng các bạn nhân viên mới gia nhập công ty tháng này!",
        "Thông báo: văn phòng sẽ bảo trì điều hoà vào sáng thứ Bảy.",
        "Lịch nghỉ Tết Dương lịch: từ 01/01 đến hết 02/01.",
        "Đề nghị các phòng ban nộp báo cáo quý trước ngày 20.",
        "Công ty tổ chức khám sức khoẻ định kỳ vào thứ Tư tuần sau.",
        "Nhắc nhở: đeo thẻ nhân viên khi ra vào toà nhà.",
        "Chúc mừng phòng Kinh doanh đạt chỉ tiêu quý 3!",
        "Hệ thống email sẽ tạm ngừng từ 22h đến 23h tối nay để nâng cấp.",
        "Quy định mới về làm việc từ xa đã được gửi qua email.",
        "Mời mọi người tham gia buổi chia sẻ kiến thức chiều thứ Năm.",
        "Tiệc tất niên sẽ diễn ra vào tối 28/12 tại khách sạn Hoà Bình.",
        "Phòng Nhân sự cập nhật bảng lương tháng này vào ngày 5.",
    };
    return lines;
}

QString meetingNotes() {
    return QStringLiteral(
        "BIÊN BẢN HỌP SPRINT 42\n"
        "Thành phần: Lan, Minh, Tuấn, Hương, Tâm, Anh, Hiếu\n"
        "1. Hoàn thành: đồng bộ tin nhắn khi mất mạng, sửa lỗi danh bạ.\n"
        "2. Đang làm: ghim hội thoại, bình chọn nhiều lựa chọn.\n"
        "3. Rủi ro: máy chủ thử nghiệm thiếu dung lượng.\n"
        "4. Việc tiếp theo: kiểm thử hồi quy trước thứ Sáu.\n");
}

QString budgetCsv() {
    return QStringLiteral(
        "Hạng mục,Ngân sách (triệu đồng),Đã chi\n"
        "Phần cứng,450,320\n"
        "Bản quyền phần mềm,180,175\n"
        "Nhân sự dự án,1200,640\n"
        "Đào tạo,90,20\n");
}

}  // namespace devserver
