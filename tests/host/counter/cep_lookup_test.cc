/*
 * Turns postcodes into requests and HTTP answers into address fields or error texts, and checks
 * both halves. cep_lookup gets its fetch function as a parameter, so a lambda here plays the
 * service and records the address asked for. cep_answer is also called directly with made-up
 * answers, which covers failures and odd field values without a request.
 */
#include "counter/cep_lookup.h"

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {
namespace {

HttpGetAnswer ok_answer(std::string body) { return {true, 200, std::move(body)}; }

TEST(CepLookup, AsksForTheDigitsOnly) {
  for (const char* cep : {"01310-100", "01310100", " 01.310-100 "}) {
    std::string asked;
    Result<Json> r = cep_lookup(cep, "https://cep.example", [&](const std::string& url) {
      asked = url;
      return ok_answer(R"({"logradouro":"Avenida Paulista","bairro":"Bela Vista","localidade":"São Paulo","uf":"SP"})");
    });
    ASSERT_OK(r);
    EXPECT_EQ("https://cep.example/ws/01310100/json/", asked) << cep;
    // The whole object is compared, so an extra or missing key fails as well as a wrong value.
    EXPECT_EQ(Json({{"street", "Avenida Paulista"}, {"district", "Bela Vista"}, {"city", "São Paulo"},
                    {"uf", "SP"}}),
              r.value());
  }
}

// The inputs have 0, 7, 9 and again 0 digits; anything but eight is refused before the fetch
// function is called.
TEST(CepLookup, RefusesOtherLengthsWithoutAsking) {
  for (const char* cep : {"", "0131010", "013101001", "abc"}) {
    bool asked = false;
    Result<Json> r = cep_lookup(cep, "https://cep.example", [&](const std::string&) {
      asked = true;
      return ok_answer("{}");
    });
    ASSERT_FALSE(r.ok()) << cep;
    EXPECT_EQ("CEP inválido. Digite os 8 números.", r.error().text());
    EXPECT_FALSE(asked) << cep;
  }
}

// The status is judged before the body: a 404 that carries "erro" still gives the offline text,
// and the same body with 200 means not found. The flag counts both as a boolean and as the string
// "true".
TEST(CepAnswer, FailureTexts) {
  const std::string offline = "Sem internet ou o serviço de CEP não respondeu. Digite o endereço.";
  const std::string invalid = "Resposta inválida do serviço de CEP.";
  struct Case {
    HttpGetAnswer answer;
    std::string text;
  } cases[] = {
      {{false, 0, ""}, offline},
      {{true, 500, "{}"}, offline},
      {{true, 404, R"({"erro": true})"}, offline},
      {ok_answer("<html>"), invalid},
      {ok_answer("[1]"), invalid},
      {ok_answer(R"({"erro": true})"), "CEP não encontrado."},
      {ok_answer(R"({"erro": "true"})"), "CEP não encontrado."},
  };
  for (const Case& c : cases) {
    Result<Json> r = cep_answer(c.answer);
    ASSERT_FALSE(r.ok()) << c.answer.body;
    EXPECT_EQ(c.text, r.error().text()) << c.answer.body;
  }
}

TEST(CepAnswer, TrimsCutsAndEmptiesTheFields) {
  std::string street(100, 'r');
  // A number or null becomes an empty text. In the city, "ã" is the 80th character but takes bytes
  // 80 and 81, so a cut by bytes would split it.
  Json body = {{"logradouro", "  " + street + " "}, {"bairro", 12}, {"uf", nullptr},
               {"localidade", std::string(79, 'c') + "ã" + "xyz"}};
  Result<Json> r = cep_answer(ok_answer(body.dump()));
  ASSERT_OK(r);
  // The blanks go before the cut; the other way round, the two leading ones would leave only 78
  // letters.
  EXPECT_EQ(std::string(80, 'r'), r.value()["street"]);
  EXPECT_EQ("", r.value()["district"]);
  EXPECT_EQ("", r.value()["uf"]);
  EXPECT_EQ(std::string(79, 'c') + "ã", r.value()["city"]);
}

}  // namespace
}  // namespace pdv
