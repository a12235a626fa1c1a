// The fuzz corpus and every input that once made a fuzz target fail, replayed through the
// targets' own code on every build, so that a fixed finding stays fixed. A finding aborts
// the test program (the harness's contract), so a failure here names the file in its trace.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "fuzz/harness.h"

namespace {

QFileInfoList inputs(const char *folder)
{
    return QDir(QStringLiteral(VORNE_FUZZ_DIR "/") + QLatin1String(folder)).entryInfoList(QDir::Files, QDir::Name);
}

QByteArray contents(const QFileInfo &file)
{
    QFile f(file.filePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.filePath().toStdString();
    return f.readAll();
}

TEST(FuzzReplay, KeptInputsTranslateAndRunWithoutChangingTheDatabase)
{
    const std::string before = fuzzharness::demoFingerprint();
    const QFileInfoList corpus = inputs("corpus");
    ASSERT_FALSE(corpus.isEmpty()) << "no seed corpus in " VORNE_FUZZ_DIR "/corpus";
    for (const QFileInfoList &files : {inputs("regressions"), corpus}) {
        for (const QFileInfo &file : files) {
            SCOPED_TRACE(file.fileName().toStdString());
            const QByteArray data = contents(file);
            const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
            // Each kept input goes through every target: a seed of one is a strange input
            // for the others.
            fuzzharness::editOne(bytes, size_t(data.size()));
            fuzzharness::settingsOne(bytes, size_t(data.size()));
            fuzzharness::translateOne(bytes, size_t(data.size()));
            const bool ran = fuzzharness::runOne(bytes, size_t(data.size()));
            // The system's own statements (seeds named after them) run with every parameter 1;
            // a harness that refused them would fuzz nothing but error paths.
            if (file.fileName().startsWith(QLatin1String("system_"))) {
                EXPECT_TRUE(ran);
            }
        }
    }
    EXPECT_EQ(fuzzharness::demoFingerprint(), before);
}

} // namespace
