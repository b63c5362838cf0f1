// "default web browser" parses and is a file, but never has a value here.
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultWebBrowser, AFileThatNeverExists) {
    EXPECT_EQ(RelevanceType("default web browser"), "file");
    EXPECT_EQ(RelevanceAnswer("default web browser"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("exists default web browser"), "False");
    EXPECT_EQ(RelevanceAnswer("number of default web browsers"), "0");
    EXPECT_EQ(RelevanceAnswer("names of default web browsers"), "<none>");
}

} // namespace
