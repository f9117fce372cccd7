#include "target.h"

#include <gtest/gtest.h>

namespace {
} // namespace
