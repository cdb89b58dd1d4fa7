/*
 * Tests three request classes end to end against a loopback API server. Each test scripts a reply
 * for a method and path and runs the request to completion with runRequest. It then checks what
 * the server received (parameters, headers, signature) and what the completion produced.
 * UseLoopbackApi takes the server when it is built, so `server` must be declared before
 * `useServer`, since members are initialised in declaration order.
 */
#include "LoopbackApiServer.h"
#include "RunRequest.h"
#include "UseLoopbackApi.h"
#include "model/QVBannerModel.h"
#include "model/QVDeviceModel.h"
#include "network/QVCommonConfigAPI.h"
#include "network/QVCommonUploadTokenAPI.h"
#include "network/QVDeviceSaveAPI.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::ReceivedRequest;
using tunora::test::runRequest;
using tunora::test::UseLoopbackApi;

class CoreRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh in-memory credential store per test keeps stored state from passing between tests.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  }
  // Runs events still queued by the finished request before the fixture is torn down.
  void TearDown() override { QCoreApplication::processEvents(); }

  ReceivedRequest onlyRequest() const {
    // Each of these tests expects exactly one request, signed correctly, and returns it for
    // further checks.
    EXPECT_EQ(server.receivedCount(), 1u);
    const auto request = server.received().at(0);
    EXPECT_TRUE(request.signatureValid);
    return request;
  }

  LoopbackApiServer server;
  UseLoopbackApi useServer{server};
};

TEST_F(CoreRequestTest, ConfigMapsTheBanners) {
  // The envelope's result is an array of two banner objects, which should map to models in the
  // same order.
  server.reply(
      "GET", "common/config",
      ApiReply::envelope(json::array({{{"imageUrl", "http://img/1.png"}, {"link", "tunora://song/1"}},
                                      {{"imageUrl", "http://img/2.png"}, {"link", "http://web"}}})));
  auto api = std::make_shared<QVCommonConfigAPI>();
  api->key = "index_banner";
  const auto outcome = runRequest(api);

  // The key goes out as the "key" parameter.
  EXPECT_EQ(onlyRequest().param("key"), "index_banner");
  ASSERT_TRUE(outcome.completion);
  const auto banners = outcome.completion->objects<QVBannerModel>();
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[0]->imageUrl, "http://img/1.png");
  EXPECT_EQ(banners[1]->link, "http://web");
}

TEST_F(CoreRequestTest, DeviceRegistrationDescribesTheDevice) {
  server.reply("POST", "device", ApiReply::envelope(json{{"token", "push-1"}}));
  auto api = std::make_shared<QVDeviceSaveAPI>();
  api->token = "push-1";
  const auto outcome = runRequest(api);

  using platform::DeviceInfo;
  const auto request = onlyRequest();
  // Device registration goes out as a POST, with the push token in the body parameters.
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.param("token"), "push-1");
  EXPECT_EQ(request.param("deviceKey"), DeviceInfo::vendorIdentifier().toStdString());
  // The deviceKey parameter must match both the device identifier and the Api-Device-Key header.
  EXPECT_EQ(request.param("deviceKey"), request.header("Api-Device-Key"));
  EXPECT_EQ(request.param("version"), server.credentials().appVersion);
  EXPECT_EQ(request.param("channel"), "App Store");
  // "system" is the model name, a comma, then the system name and version separated by a space.
  EXPECT_EQ(request.param("system"),
            (DeviceInfo::modelName() + "," + DeviceInfo::systemName() + " " + DeviceInfo::systemVersion())
                .toStdString());
  ASSERT_TRUE(outcome.completion);
  ASSERT_TRUE(outcome.completion->object<QVDeviceModel>());
  EXPECT_EQ(outcome.completion->object<QVDeviceModel>()->token, "push-1");
}

TEST_F(CoreRequestTest, UploadTokenArrivesAsText) {
  // The result is a bare string, so the completion holds text, not a model.
  server.reply("GET", "common/upload_token", ApiReply::envelope("upload-token-xyz"));
  auto api = std::make_shared<QVCommonUploadTokenAPI>();
  api->bucket = "media";
  api->path = "songs/1.m4a";
  const auto outcome = runRequest(api);

  const auto request = onlyRequest();
  EXPECT_EQ(request.param("bucket"), "media");
  EXPECT_EQ(request.param("path"), "songs/1.m4a");
  // The raw query shows '/' escaped as %2F, while param() gives the decoded value.
  EXPECT_NE(request.query.find("path=songs%2F1.m4a"), std::string::npos);
  EXPECT_EQ(outcome.completion->text(), "upload-token-xyz");
}

// Parameters sent only when their property is set.
struct OptionalParamCase {
  // make builds the request with or without the optional property set.
  const char* name;
  std::function<std::shared_ptr<QVBaseAPI>(bool set)> make;
  std::string method;
  std::string path;
  std::string param;
};

class OptionalParamTest : public CoreRequestTest, public ::testing::WithParamInterface<OptionalParamCase> {};

TEST_P(OptionalParamTest, IsSentOnlyWhenSet) {
  // A null result is enough, since only the sent parameters are checked.
  server.reply(GetParam().method, GetParam().path, ApiReply::envelope(nullptr));
  // Unset first, then set, so received()[0] and [1] are in that order.
  runRequest(GetParam().make(false));
  runRequest(GetParam().make(true));

  const auto requests = server.received();
  ASSERT_EQ(requests.size(), 2u);
  // An unset property must leave the parameter out entirely, not send it empty.
  EXPECT_FALSE(requests[0].param(GetParam().param));
  EXPECT_EQ(requests[1].param(GetParam().param), "set");
}

INSTANTIATE_TEST_SUITE_P(Requests, OptionalParamTest,
                         ::testing::Values(OptionalParamCase{"ConfigKey",
                                                             [](bool set) {
                                                               auto api =
                                                                   std::make_shared<QVCommonConfigAPI>();
                                                               if (set) api->key = "set";
                                                               return api;
                                                             },
                                                             "GET", "common/config", "key"},
                                           OptionalParamCase{"DeviceToken",
                                                             [](bool set) {
                                                               auto api = std::make_shared<QVDeviceSaveAPI>();
                                                               if (set) api->token = "set";
                                                               return api;
                                                             },
                                                             "POST", "device", "token"},
                                           OptionalParamCase{"UploadPath",
                                                             [](bool set) {
                                                               auto api =
                                                                   std::make_shared<QVCommonUploadTokenAPI>();
                                                               // The bucket is always set, so only the path varies
                                                               // between the two requests.
                                                               api->bucket = "b";
                                                               if (set) api->path = "set";
                                                               return api;
                                                             },
                                                             "GET", "common/upload_token", "path"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
