// The injected bridge: the calls whose answer is a document or a slice of
// one come back the sealed way, read into their value on the page's side.
#include "shell/bridge_script.h"

#include <string>

#include <gtest/gtest.h>

namespace pdv {
namespace {

TEST(BridgeScript, DocumentAnswersAreListedAsSealedCalls) {
  const std::string script = bridge_script("main");
  const std::string marker = "var sealedCalls = Object.freeze(";
  size_t at = script.find(marker);
  ASSERT_NE(std::string::npos, at);
  const std::string list =
      script.substr(at + marker.size(), script.find(')', at) - at - marker.size());
  for (const char* name : {"\"load_db\"", "\"load_history\""}) {
    EXPECT_NE(std::string::npos, list.find(name)) << name << " in " << list;
  }
  EXPECT_EQ(std::string::npos, list.find("\"save_changes\"")) << list;
}

}  // namespace
}  // namespace pdv
