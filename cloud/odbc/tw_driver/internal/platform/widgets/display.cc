/*
 * Sends dialogs, debugger output and screen metrics to one process-wide display, or gives headless
 * answers while none is installed. Dialogs() chooses on each call, and the free functions
 * MessageBox and OutputDebugString go through it, so a change of display shows at the next call.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"

#include <atomic>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

// Not owned: whoever installs a display must keep it alive until it is removed.
std::atomic<Display*> g_display{nullptr};

}  // namespace

int HeadlessDialogService::MessageBox(HWND, const std::string& text,
                                      const std::string& title, UINT) {
  TW_LOG(WARNING) << title << ": " << text;
  return IDOK;
}

std::optional<std::string> HeadlessDialogService::GetOpenFileName(
    const OpenFileRequest&) {
  return std::nullopt;
}

std::optional<std::string> HeadlessDialogService::BrowseForFolder(
    const FolderRequest&) {
  return std::nullopt;
}

void HeadlessDialogService::OutputDebugString(const std::string& text) {
  std::string line = text;
  // Only line ends at the tail go; "a\nb\r\n" is logged as "a\nb".
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  TW_LOG(INFO) << line;
}

void SetDisplay(Display* display) { g_display.store(display); }

bool HasDisplay() { return g_display.load() != nullptr; }

Display* GetDisplay() { return g_display.load(); }

DialogService& Dialogs() {
  // Created once and not freed, so the reference stays valid even during static destruction.
  static auto* const headless = new HeadlessDialogService;
  Display* display = g_display.load();
  return display != nullptr ? display->dialogs() : *headless;
}

int GetSystemMetrics(int index) {
  // Loaded once, so the null check and the later calls use the same pointer.
  Display* display = g_display.load();
  if (display == nullptr) return 0;
  if (index == SM_CXSCREEN) return display->screen_width();
  if (index == SM_CYSCREEN) return display->screen_height();
  return 0;
}

int MessageBox(HWND owner, const std::string& text, const std::string& title,
               UINT type) {
  return Dialogs().MessageBox(owner, text, title, type);
}

void OutputDebugString(const std::string& text) {
  Dialogs().OutputDebugString(text);
}

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
