#include "platform/ui/CollectionView.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace platform::ui {
namespace {

// A worker touching a widget corrupts it only now and then; the entry points
// refuse every such call at once.
struct EntryPoint {
  const char* name;
  const char* message;
  std::function<void()> call;
};

class MainThreadOnlyTest : public ::testing::TestWithParam<EntryPoint> {};

TEST_P(MainThreadOnlyTest, WorksOnTheMainThreadAndStopsTheProgramFromAWorker) {
  GetParam().call();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread worker(GetParam().call);
        worker.join();
      },
      GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    UiKit, MainThreadOnlyTest,
    ::testing::Values(EntryPoint{"TableReload", "TableView::reloadData called off the main thread",
                                 [] { TableView().reloadData(); }},
                      EntryPoint{"CollectionReload", "CollectionView::reloadData called off the main thread",
                                 [] { CollectionView(std::make_shared<FlowLayout>()).reloadData(); }},
                      EntryPoint{"ScreenView", "ScreenController::view called off the main thread",
                                 [] { ScreenController().view(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::ui
