#include "qml_records.h"

void registerModelEnums() {
    // A foreign namespace does not register in Qt 6.4; the meta-object does.
    qmlRegisterUncreatableMetaObject(ModelEnums::staticMetaObject, "KorviChat", 1, 0, "ModelEnums",
                                     QStringLiteral("Only enumerations"));
}
