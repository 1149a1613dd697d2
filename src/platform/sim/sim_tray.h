// The simulated tray icon: created, shown or hidden, animated or showing
// the application's icon, its hint (the notification area shows 127 bytes
// of it) and the balloons shown at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim_core.h"

namespace tamblo {

class SimTray : public TrayService {
 public:
  explicit SimTray(SimCore& core) : core_(core) {}

  // ---- set-up and inspection ----
  void RefuseTrayIcon(bool refuse) { trayRefused_ = refuse; }
  struct Tray {
    bool created = false;
    bool visible = true;
    bool removed = false;
    bool animate = false;
    uint32_t interval = 0;
    std::string hint;
    bool applicationIcon = true;
  };
  const Tray& TrayState() const { return tray_; }
  // What the notification area shows of the hint: at most 127 bytes.
  std::string TrayShownHint() const { return tray_.hint.substr(0, 127); }
  // Whether a click on the icon can arrive.
  bool TrayClickable() const { return tray_.created && !tray_.removed && tray_.visible; }
  struct Balloon {
    std::string title, text;
    uint32_t timeout, flags;
  };
  const std::vector<Balloon>& Balloons() const { return balloons_; }
  // The process has ended: the system takes its icon away.
  void RemoveTrayAtExit() {
    tray_.removed = true;
    tray_.visible = false;
  }

  // ---- the calls ----
  bool TrayCreate() override;
  void TraySetAnimate(bool on) override;
  void TraySetAnimateInterval(uint32_t ms) override;
  void TraySetHint(ByteText hint) override;
  void TraySetApplicationIcon() override;
  bool TraySetVisible(bool visible) override;
  void TrayRemove() override;
  bool TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) override;

 private:
  SimCore& core_;
  Tray tray_;
  bool trayRefused_ = false;
  std::vector<Balloon> balloons_;
};

}  // namespace tamblo
