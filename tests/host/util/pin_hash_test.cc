/*
 * Checks PIN hashing from two sides: hashes that hash_pin makes itself, and hashes that the argon2
 * command-line tool makes with other costs. The tool must be installed at the path given below.
 * Its output also supplies the valid salt and tag from which the refusal cases are built, each
 * with a header or field changed.
 */
#include "util/pin_hash.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {
namespace {

// An encoded hash made by the reference command-line tool.
std::string argon2_tool(const std::string& pin, const std::vector<std::string>& params) {
  // The PIN is handed over apart from the arguments, since argon2 reads the password from standard
  // input; -e makes it print only the encoded hash.
  std::vector<std::string> argv = {"/usr/bin/argon2", "saltsaltsalt1234", "-id", "-e"};
  argv.insert(argv.end(), params.begin(), params.end());
  test::ProcessResult r = test::run_process(argv, pin, {});
  EXPECT_EQ(0, r.exit_code) << r.err;
  // The line break argon2 prints would otherwise become part of the tag.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

TEST(HashPin, WritesArgon2idPhcTextWithTheFixedParameters) {
  Result<std::string> a = hash_pin("123456");
  Result<std::string> b = hash_pin("123456");
  ASSERT_OK(a);
  ASSERT_OK(b);
  // Unpadded base64 carries 6 bits a character, so 22 characters hold a 16-byte salt and 43 a
  // 32-byte tag.
  std::regex form(R"(^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)");
  EXPECT_TRUE(std::regex_match(a.value(), form)) << a.value();
  EXPECT_NE(a.value(), b.value()) << "every hash gets a fresh salt";
  EXPECT_TRUE(verify_pin_hash(a.value(), "123456"));
  EXPECT_FALSE(verify_pin_hash(a.value(), "123457"));
  // A leading space counts as part of the PIN; it is not trimmed.
  EXPECT_FALSE(verify_pin_hash(a.value(), " 123456"));
}

TEST(VerifyPinHash, AcceptsHashesOfTheReferenceTool) {
  struct {
    std::vector<std::string> params;
  } cases[] = {
      {{"-t", "2", "-k", "19456", "-p", "1"}},
      {{"-t", "3", "-k", "4096", "-p", "1"}},
      {{"-t", "1", "-k", "8192", "-p", "2"}},
  };
  for (const auto& c : cases) {
    std::string hash = argon2_tool("987654", c.params);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    ASSERT_EQ(0u, hash.rfind("$argon2id$v=19$", 0)) << hash;
    EXPECT_TRUE(verify_pin_hash(hash, "987654")) << hash;
    EXPECT_FALSE(verify_pin_hash(hash, "987655")) << hash;
  }
}

TEST(VerifyPinHash, RefusesHashesOutsideTheBounds) {
  std::string good = argon2_tool("111111", {"-t", "2", "-k", "19456", "-p", "1"});
  ASSERT_TRUE(pin_hash_acceptable(good));
  // Starts at the "$" after "p=1", so tail is "$salt$tag" and each case can put its own parameters
  // before it.
  std::string tail = good.substr(good.find("$", good.find("p=1")));
  const std::string cases[] = {
      "$argon2id$v=19$m=4194304,t=2,p=1" + tail,  // 4 GiB of memory
      "$argon2id$v=19$m=19456,t=1000,p=1" + tail,
      "$argon2id$v=19$m=19456,t=2,p=64" + tail,
      "$argon2id$v=16$m=19456,t=2,p=1" + tail,
      "$argon2i$v=19$m=19456,t=2,p=1" + tail,
      "$argon2d$v=19$m=19456,t=2,p=1" + tail,
      "$argon2id$v=19$m=19456,t=2" + tail,
      "$argon2id$v=19$m=019456,t=2,p=1" + tail,
      "$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$" + good.substr(good.rfind('$') + 1),  // 4-byte salt
      "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0MTIzNA$c2hvcnQ",  // 5-byte tag
      "$argon2id$v=19$m=19456,t=2,p=1$c2Fsd*Nhb$abc",
      "",
      "plain",
  };
  for (const std::string& c : cases) {
    // This call gets no PIN, so a refusal here comes from the text alone.
    EXPECT_FALSE(pin_hash_acceptable(c)) << c;
    EXPECT_FALSE(verify_pin_hash(c, "111111")) << c;
  }
}

TEST(WipeSecret, EmptiesTheBuffer) {
  std::string pin = "123456";
  wipe_secret(pin);
  EXPECT_TRUE(pin.empty());
  EXPECT_EQ(8u, random_bytes(8).size());
}

}  // namespace pdv
