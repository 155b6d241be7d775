/*
 * Checks a table that keeps shared objects under numeric ids, and a channel that turns messages
 * into numbered script frames. Counted reports its own destruction through a counter in the test,
 * which shows when the table lets go of an object. The channel tests give it a function that
 * collects the frames in a vector, so their number, text and order can be compared.
 */
#include <thread>

#include <gtest/gtest.h>

#include "modules/shell_plugins/channel.hpp"
#include "modules/shell_plugins/resource_table.hpp"

namespace tamsket {
namespace {

// Counts its living objects in an int owned by the test; that int must still exist when the
// destructor runs.
struct Counted : Resource {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() override { --*alive; }
  int* alive;
};
struct Other : Resource {};

TEST(ResourceTable, AddGetCloseByTypeAndId) {
  ResourceTable table;
  int alive = 0;
  auto a = table.add(std::make_shared<Counted>(&alive));
  auto b = table.add(std::make_shared<Other>());
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0u);
  EXPECT_NE(table.get<Counted>(a), nullptr);
  EXPECT_EQ(table.get<Counted>(b), nullptr);  // another kind of resource
  EXPECT_EQ(table.get<Counted>(999), nullptr);
  EXPECT_TRUE(table.close(a));
  // The test kept no pointer of its own, so closing the id dropped the last reference and ran the
  // destructor.
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(table.close(a));
  EXPECT_EQ(table.get<Counted>(a), nullptr);
  auto c = table.add(std::make_shared<Counted>(&alive));
  EXPECT_NE(c, a);  // ids are not reused
  table.clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(table.size(), 0u);
}

TEST(Channel, ParsesOnlyChannelArguments) {
  EXPECT_EQ(Channel::parse(Json("__CHANNEL__:42")), 42u);
  EXPECT_EQ(Channel::parse(Json("__CHANNEL__:0")), 0u);
  // After the prefix there must be digits and nothing else, and the number must fit: 99999999999
  // is all digits but too large.
  for (const Json& bad : {Json("__CHANNEL__:"), Json("__CHANNEL__:4x"), Json("__CHANNEL__:-1"), Json("CHANNEL:4"),
                          Json("__CHANNEL__:99999999999"), Json(42), Json(nullptr), Json::object()}) {
    EXPECT_FALSE(Channel::parse(bad).has_value()) << bad.dump();
  }
}

TEST(Channel, FramesCarryIndexesAndOneEnd) {
  std::vector<std::string> out;
  Channel ch(7, [&](std::string s) { out.push_back(std::move(s)); });
  ch.send(Json{{"event", "Started"}});
  ch.send_json("{\"event\":\"Finished\"}");
  ch.end();
  ch.end();
  // Neither the second end nor a send after the end produces a frame, so three remain. The end
  // frame takes the next index, 2, like a message.
  ch.send(Json(1));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], Channel::frame_script(7, "{\"index\":0,\"message\":{\"event\":\"Started\"}}"));
  EXPECT_EQ(out[1], Channel::frame_script(7, "{\"index\":1,\"message\":{\"event\":\"Finished\"}}"));
  EXPECT_EQ(out[2], Channel::frame_script(7, "{\"index\":2,\"end\":true}"));
  EXPECT_NE(out[0].find("runCallback(7, "), std::string::npos);
}

TEST(Channel, ConcurrentSendersKeepIndexOrderOfDelivery) {
  std::vector<std::string> out;
  Channel ch(1, [&](std::string s) { out.push_back(std::move(s)); });  // called under the channel's lock
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) ch.send(Json(i));
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(out.size(), 1000u);
  // Four threads with 250 messages give 1000 frames, and frame i must carry index i. The comma in
  // the searched text keeps index 1 from matching 10 or 100.
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_NE(out[i].find("{\"index\":" + std::to_string(i) + ","), std::string::npos) << out[i];
  }
}

}  // namespace
}  // namespace tamsket
