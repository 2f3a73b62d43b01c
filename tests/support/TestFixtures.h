#pragma once
// Shared fixtures of the test programs.
#include <gtest/gtest.h>

#include "tests/support/RecordingSysApp.h"

// Gives each test a clean recording of messages and questions.
class SylvaTest : public ::testing::Test
{
protected:
    void SetUp() override { App().Reset(); }
    static RecordingSysApp& App() { return RecordingSysApp::Get(); }
};
