// A file written by the exporters replaces the one at its name only when it is complete: rows
// that fail half-way (a database error, an interrupted run) leave yesterday's file as it was
// and nothing else in the folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/exception.h"
#include "report/export/csv.h"
#include "report/export/suggestion.h"
#include "report/export/xlsx.h"
#include "tests/report/export/report_rows.h"

using namespace vorne::report_export;

namespace {

// Two good rows, then the error the database would raise.
class FailingRows : public exporttest::TableRows {
public:
    FailingRows() : TableRows(reportColumns(false), {}) {}
    bool next(std::vector<QVariant> &values) override
    {
        if (m_given == 2)
            throw vorne::Exception(QStringLiteral("ORA-01013: user requested cancel of current operation"));
        ++m_given;
        values.assign(columns().size(), QVariant(double(m_given)));
        return true;
    }

private:
    int m_given = 0;
};

} // namespace

TEST(ExportFile, RowsFailingHalfWayLeaveTheOldFile)
{
    const struct {
        const char *name;
        std::function<void(Rows &, const QString &)> write;
    } writers[] = {
        {"relatorio.xlsx", [](Rows &r, const QString &f) { writeXlsx(r, f); }},
        {"relatorio.csv", [](Rows &r, const QString &f) { writeCsvFile(r, f); }},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromLatin1(w.name));
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("o relatório de ontem");
        }
        FailingRows rows;
        EXPECT_THROW(w.write(rows, file), vorne::Exception);
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("o relatório de ontem"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(w.name)});

        // A complete one does replace it.
        exporttest::TableRows good(reportColumns(false), {});
        w.write(good, file);
        kept.close();
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_NE(kept.readAll(), QByteArray("o relatório de ontem"));
    }
}
