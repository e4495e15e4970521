/*
 * Checks that an ampersand in diagnostics text becomes an entity.
 */
#include <gtest/gtest.h>
#include "framework/diagnostics_stream.h"
TEST(Smoke, Escape) { EXPECT_EQ(DiagnosticsStream::escape("a&b"), "a&amp;b"); }
