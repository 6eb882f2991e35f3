#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How a device's identity is read from its DNS-SD service instance name:
// "<family>|<display name>|<address as 8 hex digits>[|anything]". Pure functions, no platform.

// The name's fields, split at every "|" (empty fields count).
QStringList splitServiceName(const QString& serviceName);

// Whether a family field names one of our device families: "Quillet" or "Orvanta" anywhere in
// it, in any letter case.
bool isPelloraFamily(const QString& familyField);

// The text read as hexadecimal exactly like the C library's "%x" scan into an unsigned int:
// leading white space, an optional sign, an optional 0x, digits up to the first other character.
// 0 when no digit can be read.
quint32 hexValue(const QString& text);

// The four two-character pieces at positions 0, 2, 4 and 6 (shorter where the text ends first;
// nothing is read past its end).
QStringList hexArrayFromString(const QString& text);

// Each piece read with hexValue and written as a signed decimal, joined by "."; an empty list
// gives the empty text.
QString formattedStringFromAddressComponents(const QStringList& components);

// The fields of a name that lists a device: at least three fields and a family that passes.
struct DeviceServiceFields {
    QString family;
    QString name;
    QString hex;
};
std::optional<DeviceServiceFields> deviceFieldsFromServiceName(const QString& serviceName);

// The dotted IPv4 address an identifier stands for, from its first 8 characters. Absent when the
// identifier is shorter than 8 characters or a piece does not give an octet 0-255 (a signed piece
// such as "-1" gives -1): such a name must never become an address the app sends requests to.
std::optional<QString> dottedAddressFromIdentifier(const QString& hex);
