#include "qml_records.h"

#include "viewmodels/current_user_vm.h"
#include "viewmodels/delivery_line.h"

void registerModelEnums() {
    static bool registered = false;  // once per process: the module is sealed after first use
    if (registered) return;
    registered = true;
    // A foreign namespace does not register in Qt 6.4; the meta-object does.
    qmlRegisterUncreatableMetaObject(ModelEnums::staticMetaObject, "KorviChat", 1, 0, "ModelEnums",
                                     QStringLiteral("Only enumerations"));
    qmlRegisterUncreatableMetaObject(DeliveryStages::staticMetaObject, "KorviChat", 1, 0,
                                     "DeliveryStages", QStringLiteral("Only enumerations"));
    qmlRegisterUncreatableMetaObject(OnlineStatuses::staticMetaObject, "KorviChat", 1, 0,
                                     "OnlineStatuses", QStringLiteral("Only enumerations"));
}
