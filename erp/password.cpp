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
    // No look-alike characters (0/O, 1/l/I), so a password read off a terminal types right.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const int n = int(sizeof(alphabet)) - 1;
    QString out;
    for (int group = 0; group < 3; ++group) {
        if (group)
            out += QLatin1Char('-');
        for (int i = 0; i < 4; ++i)
            out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(n)]);
    }
    return out;
}

} // namespace vorne::erp
