#pragma once
// The private PostgreSQL cluster that scripts/with_postgres.sh starts for a test run. Tests of
// the PostgreSQL backend begin with VORNE_NEED_POSTGRES(): without a cluster they skip with a
// message saying how to get one, unless VORNE_REQUIRE_PG=1 (CI) makes that a failure.

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <string>

namespace vorne::test {

// The cluster's URI (postgresql://127.0.0.1:PORT/postgres); the administrator's account and
// password reach libpq through PGUSER and PGPASSFILE. Empty without a cluster.
inline QString postgresUri() { return qEnvironmentVariable("VORNE_PG_URI"); }

inline bool postgresRequired() { return qEnvironmentVariable("VORNE_REQUIRE_PG") == QLatin1String("1"); }

} // namespace vorne::test

#define VORNE_NEED_POSTGRES()                                                                      \
    do {                                                                                           \
        if (::vorne::test::postgresUri().isEmpty()) {                                              \
            if (::vorne::test::postgresRequired())                                                 \
                FAIL() << "VORNE_REQUIRE_PG=1 but no PostgreSQL cluster: run the tests through "   \
                          "scripts/with_postgres.sh";                                              \
            GTEST_SKIP() << "no PostgreSQL cluster: run the tests through "                        \
                            "scripts/with_postgres.sh to include the PostgreSQL cases";            \
        }                                                                                          \
    } while (0)

namespace vorne::test {

// The backends a test runs on, for gtest's value-parameterised tests:
//   class T : public vorne::test::OnBothBackends {};   TEST_P(T, ...) { ... GetParam() ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, T, vorne::test::bothBackends(), vorne::test::backendName);
enum class Backend { SQLite, PostgreSQL };

inline auto bothBackends() { return ::testing::Values(Backend::SQLite, Backend::PostgreSQL); }

inline std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// A test on both backends whose PostgreSQL case skips without a cluster.
class OnBothBackends : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL)
            VORNE_NEED_POSTGRES();
    }
};

} // namespace vorne::test
