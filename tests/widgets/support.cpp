// The widget tests run with the process's QApplication made before the first test, as a
// host would have it.

#include "tests/support/application.h"

#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { fixture::application(); }
};

[[maybe_unused]] const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
