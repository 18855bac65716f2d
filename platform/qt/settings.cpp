#include "settings.h"

#include "keyring.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace platform {
namespace {

std::optional<std::string> readText(const QSettings& file, const char* key) {
    const QVariant value = file.value(QString::fromLatin1(key));
    if (!value.isValid())
        return std::nullopt;
    // An unquoted comma makes the INI reader split a value into a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

ConnectionSettings readFrom(QSettings& file) {
    // The system-wide and organisation-wide files are not settings of this user.
    file.setFallbacksEnabled(false);
    ConnectionSettings settings;
    settings.host = readText(file, "connection/host");
    settings.user = readText(file, "connection/user");
    settings.password = readKeyringPassword(settings.user.value_or(DefaultUserName));
    return settings;
}

} // namespace

// On Linux the native format is the INI format, in a file named *.conf (the INI format
// proper would name it *.ini).
std::string connectionSettingsFile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "navlook", "navlook").fileName().toStdString();
}

ConnectionSettings readConnectionSettings() {
    QSettings file(QSettings::NativeFormat, QSettings::UserScope, "navlook", "navlook");
    return readFrom(file);
}

ConnectionSettings readConnectionSettings(const std::string& settingsFile) {
    QSettings file(QString::fromStdString(settingsFile), QSettings::IniFormat);
    return readFrom(file);
}

} // namespace platform
