#pragma once
// The inputs a fuzzer's folder keeps, for the tests that replay them. A
// folder that keeps none fails the calling test: a replay over nothing
// checks nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

struct KeptInput {
  std::filesystem::path path;
  std::string bytes;
};

// Every file of `dir` but its README, read whole, in name order.
inline std::vector<KeptInput> kept_fuzz_inputs(const std::filesystem::path& dir) {
  std::vector<KeptInput> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().filename() == "README") continue;
    std::ifstream in(e.path(), std::ios::binary);
    out.push_back({e.path(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(out.begin(), out.end(), [](const KeptInput& a, const KeptInput& b) { return a.path < b.path; });
  EXPECT_FALSE(out.empty()) << dir << " keeps no input to replay";
  return out;
}

}  // namespace testing_support
