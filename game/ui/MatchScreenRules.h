// The rules behind the lobby window, the match HUD and the end panel that need no screen: the
// slider limits that keep every human seated, the time line, the podium order, the coin reward
// with its cap and the rematch countdown. The screens call these; tests check them as tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game::ui {

// What the lobby's three constraints work from: slider values and the players in the room (1 in
// the main menu, where no room exists yet).
struct SeatCounts {
    int impostors = 1;      // "TI"
    int crewmates = 3;      // "TC"
    int impostorBots = 0;   // "IB"
    int players = 1;
};
// The impostor-bots slider's maximum: min("TI", "TI" + "TC" − players), never below 0.
int ImpostorBotsMax(const SeatCounts& s);
// The crewmate-bots slider's maximum: min("TC", free seats), the free seats
// "TI" + "TC" − players − "IB" as an unsigned byte.
int CrewmateBotsMax(const SeatCounts& s);
// The crewmates slider's minimum: players − "TI" when that is at least 2, else 1.
int CrewmatesMin(const SeatCounts& s);

// The HUD's time line: "{0:0}:{1:00}" for time left, `timeUp` when none is left.
std::string TimeLeftText(double secondsLeft, const std::string& timeUp = "Time Up!!!");

// The HUD's line while the link is down: "Reconnecting... N s" with the whole seconds (rounded up)
// the room still holds the seat (three dots: the HUD's font has no ellipsis sign).
std::string ReconnectingText(double secondsLeft);

// The HUD's ability bars from the player's timers (remaining and full seconds). The kill bar and
// a recharging invisibility fill up as the cooldown runs out; while invisible, the bar empties
// with the duration. A timer without a full time shows a full bar.
struct AbilityBar {
    float fill = 1.f;
    bool duration = false;  // the invisibility is on: coloured by the duration's gradient
};
float CooldownFill(float remaining, float full);
AbilityBar InvisibilityBar(float durationLeft, float durationFull, float cooldownLeft, float cooldownFull);

// The coins of a match: score × per score, lowered to the cap.
int MatchReward(int score, int perScore, int cap);

// The end panel's podium: the players' indices ranked by score, highest first, as many as there
// are spots.
std::vector<int> PodiumOrder(const std::vector<int>& scores, int spots);

// The rematch counter: whole seconds left of the limit since the host's room time (0 at the end).
int RematchSecondsLeft(double now, double requestTime, double limit);

}  // namespace game::ui
