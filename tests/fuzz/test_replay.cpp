// The fuzz corpus and every input that once made a fuzz target fail, replayed through the
// targets' own code on every build, so that a fixed finding stays fixed. A finding aborts
// the test program (the harness's contract), so a failure here names the file in its trace.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "fuzz/archive_harness.h"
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

// Inputs of the report-archive target carry "archive" in their names; the rest are SQL texts.
bool isArchiveInput(const QFileInfo &file)
{
    return file.fileName().contains(QLatin1String("archive"));
}

TEST(FuzzReplay, KeptInputsTranslateAndRunWithoutChangingTheDatabase)
{
    const std::string before = fuzzharness::demoFingerprint();
    const QFileInfoList corpus = inputs("corpus");
    ASSERT_FALSE(corpus.isEmpty()) << "no seed corpus in " VORNE_FUZZ_DIR "/corpus";
    for (const QFileInfoList &files : {inputs("regressions"), corpus}) {
        for (const QFileInfo &file : files) {
            if (isArchiveInput(file))
                continue;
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

TEST(FuzzReplay, KeptArchivesAreReadAndPaintedOrRefused)
{
    int seeds = 0;
    for (const QFileInfoList &files : {inputs("regressions"), inputs("corpus")}) {
        for (const QFileInfo &file : files) {
            if (!isArchiveInput(file))
                continue;
            SCOPED_TRACE(file.fileName().toStdString());
            const QByteArray data = contents(file);
            const bool read = fuzzharness::readArchiveOne(reinterpret_cast<const uint8_t *>(data.constData()),
                                                          size_t(data.size()));
            // Seeds of valid archives must stay readable, or the target fuzzes only refusals.
            if (file.fileName().startsWith(QLatin1String("archive_valid_"))) {
                EXPECT_TRUE(read);
                ++seeds;
            }
        }
    }
    EXPECT_GE(seeds, 2) << "no valid archive seeds in " VORNE_FUZZ_DIR "/corpus";
}

// Writes the archive seeds into fuzz/corpus; run by hand after a change of the format:
//   build/bin/tests_fuzz_replay --gtest_also_run_disabled_tests --gtest_filter='*WriteArchiveSeeds'
TEST(FuzzReplay, DISABLED_WriteArchiveSeeds)
{
    const QByteArray three = fuzzharness::sampleArchive(3);
    QByteArray flipped = three;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
    const struct {
        const char *name;
        QByteArray bytes;
    } seeds[] = {
        {"archive_valid_1page", fuzzharness::sampleArchive(1)},
        {"archive_valid_3pages", three},
        {"archive_valid_indexed", fuzzharness::sampleArchive(2, true)},
        {"archive_valid_stored_2pages", fuzzharness::sampleArchive(2, false, 0)},
        {"archive_valid_stored_indexed", fuzzharness::sampleArchive(1, true, 0)},
        {"archive_truncated_header", three.left(10)},
        {"archive_truncated_middle", three.left(three.size() / 2)},
        {"archive_truncated_trailer", three.chopped(3)},
        {"archive_flipped_byte", flipped},
        {"archive_foreign_pdf", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n")},
    };
    for (const auto &seed : seeds) {
        QFile f(QStringLiteral(VORNE_FUZZ_DIR "/corpus/") + QLatin1String(seed.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << seed.name;
        f.write(seed.bytes);
    }
}

} // namespace
