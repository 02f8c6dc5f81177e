#pragma once

#include "ui/platform.h"
#include "window/window_services.h"

namespace qxgpx {

// The window's platform services in the form the rules use: UTF-8 in and out of the Qt
// services handed to the window.
class PlatformServices final : public FileChooser, public YesNoQuestion, public AddressOpener {
  public:
    explicit PlatformServices(Platform platform) : platform_(platform) {}

    WindowServices services() { return WindowServices{*this, *this, *this}; }

    std::optional<std::string> choose(FileChoiceMode mode, FileChoiceState& state) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool open(const std::string& address, AddressOpener::Failed failed) override;

  private:
    Platform platform_;
};

}  // namespace qxgpx
