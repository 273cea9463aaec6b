// Precompiled for the test executables: the libraries' set and GoogleTest.
#pragma once

#include "pch_common.h"

#include <gtest/gtest.h>
