#include "platform/ui/CollectionView.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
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

#ifdef TUNORA_THREAD_CHECKS
// Builds with thread checks also stop at the calls a request's answer makes
// on the screens, so an answer delivered on its request's thread fails the
// screen's tests instead of corrupting a widget now and then.
INSTANTIATE_TEST_SUITE_P(
    ScreenCalls, MainThreadOnlyTest,
    ::testing::Values(EntryPoint{"Overlay", "ProgressOverlay called off the main thread",
                                 [] {
                                   ProgressOverlay::showError(QStringLiteral("失败"));
                                   ProgressOverlay::dismiss();
                                 }},
                      EntryPoint{"OverlayDismiss", "ProgressOverlay::dismiss called off the main thread",
                                 [] { ProgressOverlay::dismiss(); }},
                      EntryPoint{"Push", "NavigationController: a push or a pop called off the main thread",
                                 [] { NavigationController(new ScreenController()); }},
                      EntryPoint{"Present", "ScreenController::presentScreen called off the main thread",
                                 [] {
                                   ScreenController host;
                                   host.presentScreen(nullptr, false);
                                 }},
                      EntryPoint{"Dismiss", "ScreenController::dismissScreen called off the main thread",
                                 [] { ScreenController().dismissScreen(false); }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace platform::ui
