/*
 * Checks only that the test program can obtain a JNIEnv.
 */
#include "jvm.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

TEST(Jvm, IsUp) { ASSERT_NE(nullptr, ventrix_test::jni_env()); }
