/*
 * Checks that messages keep their accented characters when read through std::exception, and that a
 * silent abort can be told apart by its type.
 */
#include "platform/core/exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Exception, MessageSurvivesAsUtf8AndThroughStdException)
{
    try {
        throw vorne::Exception(QStringLiteral("Endereço não localizado"));
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Endereço não localizado");
        EXPECT_EQ(vorne::messageOf(e), QStringLiteral("Endereço não localizado"));
    }
    EXPECT_EQ(vorne::messageOf(std::runtime_error("plain")), QStringLiteral("plain"));
}

TEST(Exception, SilentAbortIsAnExceptionOfItsOwnKind)
{
    EXPECT_THROW(vorne::abortSilently(), vorne::Abort);
    try {
        vorne::abortSilently();
    } catch (const vorne::Exception &e) {
        // Catching by reference keeps the thrown object's dynamic type, so the cast can find
        // Abort.
        EXPECT_NE(dynamic_cast<const vorne::Abort *>(&e), nullptr);
    }
}
