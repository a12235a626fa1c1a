#pragma once
// Salted password hashes of the ERP's users and roles.
//
// Only PBKDF2-HMAC-SHA256 digests are stored, with a random salt per account and the
// iteration count beside them, so a stolen database file reveals no password and raising
// the cost later does not invalidate old rows.

#include <QByteArray>
#include <QString>

namespace vorne::erp {

struct PasswordHash {
    QByteArray salt;   // random bytes
    QByteArray digest; // PBKDF2 output, 32 bytes
    int iterations = 0;
};

// The iteration count of new accounts' hashes.
inline constexpr int kPasswordIterations = 20000;

// PBKDF2-HMAC-SHA256 (RFC 8018) of the UTF-8 password, one 32-byte block.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);

// A new hash with a fresh random salt from the system's secure generator.
PasswordHash hashPassword(const QString &password, int iterations = kPasswordIterations);

// True when password gives the stored digest; compares in constant time.
bool verifyPassword(const QString &password, const QByteArray &salt, const QByteArray &digest,
                    int iterations);

// A random 14-character password of letters and digits beginning with a letter
// ("Kd7mp2Qx9vTaRw"), from the system's secure generator.
QString randomPassword();

} // namespace vorne::erp
