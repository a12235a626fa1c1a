#include "erp/password.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace vorne::erp {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // One output block is enough for a 32-byte digest: block index 1, big-endian.
    mac.addData(salt);
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

PasswordHash hashPassword(const QString &password, int iterations)
{
    PasswordHash h;
    h.salt.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(h.salt.data()),
                                          h.salt.size() / int(sizeof(quint32)));
    h.iterations = iterations;
    h.digest = pbkdf2Sha256(password.toUtf8(), h.salt, iterations);
    return h;
}

bool verifyPassword(const QString &password, const QByteArray &salt, const QByteArray &digest,
                    int iterations)
{
    if (iterations <= 0 || digest.isEmpty())
        return false;
    const QByteArray got = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    if (got.size() != digest.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < got.size(); ++i)
        diff |= static_cast<unsigned char>(got[i] ^ digest[i]);
    return diff == 0;
}

QString randomPassword()
{
    // Letters and digits only, starting with a letter: the role's password is written
    // unquoted into "SET ROLE ... IDENTIFIED BY ...", where it must read as one identifier.
    // No look-alike characters (0/O, 1/l/I), so a password read off a terminal types right.
    static const char letters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    auto *rng = QRandomGenerator::system();
    const QChar first = QLatin1Char(letters[rng->bounded(int(sizeof(letters)) - 1)]);
    QString out(first); // in one step clang would read a function declaration
    while (out.size() < 14)
        out += QLatin1Char(alphabet[rng->bounded(int(sizeof(alphabet)) - 1)]);
    return out;
}

} // namespace vorne::erp
