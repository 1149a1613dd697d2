/*
 * Keeps one icon's state in tray_ and records each call in the core before acting on it.
 * TrayShowBalloon reads what the others set: it needs an icon created, visible and not removed.
 */
#include "platform/sim/sim_tray.h"

namespace tamblo {

bool SimTray::TrayCreate() {
  core_.Record("TrayCreate");
  if (trayRefused_) return false;
  tray_.created = true;
  return true;
}

void SimTray::TraySetAnimate(bool on) {
  core_.Record("TraySetAnimate", on ? "true" : "false");
  tray_.animate = on;
  // Animation takes the place of the application's icon; switching it off does not bring that icon
  // back, TraySetApplicationIcon does.
  if (on) tray_.applicationIcon = false;
}

void SimTray::TraySetAnimateInterval(uint32_t ms) {
  core_.Record("TraySetAnimateInterval", ms);
  tray_.interval = ms;
}

void SimTray::TraySetHint(ByteText hint) {
  core_.Record("TraySetHint", hint);
  tray_.hint.assign(hint.data(), hint.size());
}

void SimTray::TraySetApplicationIcon() {
  core_.Record("TraySetApplicationIcon");
  tray_.applicationIcon = true;
}

bool SimTray::TraySetVisible(bool visible) {
  core_.Record("TraySetVisible", visible ? "true" : "false");
  // Refusal blocks only showing; hiding still works, and a failed call leaves the state as it was.
  if (visible && trayRefused_) return false;
  tray_.visible = visible;
  return true;
}

void SimTray::TrayRemove() {
  core_.Record("TrayRemove");
  tray_.removed = true;
  tray_.visible = false;
}

bool SimTray::TrayShowBalloon(ByteText title, ByteText text, uint32_t timeoutMs, uint32_t infoFlags) {
  core_.Record("TrayShowBalloon", title, text, timeoutMs, infoFlags);
  if (!tray_.created || !tray_.visible || tray_.removed) return false;  // no icon to show at
  balloons_.push_back({std::string(title), std::string(text), timeoutMs, infoFlags});
  return true;
}

}  // namespace tamblo
