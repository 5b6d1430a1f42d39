#pragma once
// The fixture-neutral description of one lighting frame: what every kind of light should do. Built
// by the scene engine, handed to every fixture profile. Bytes are 0..255.
#include <array>
#include <cstdint>
#include <string>

#include "dmx/color.h"
#include "dmx/custom_mode.h"
#include "dmx/sound_mode.h"

namespace vc::dmx {

struct SceneState {
  int StartAddress = 1;  // of the fixture being built; the controller sets it per fixture
  std::string ActiveScene;
  bool WhiteoutActive = false;
  bool BlackoutActive = false;
  int MasterBrightness = 0;  // 0..100
  int Speed = 0;             // 0..100
  std::string WashColorHex;
  bool LasersOff = false;
  double AnimPhase = 0;
  double MasterScale = 0;  // MasterBrightness / 100 (1 during whiteout)

  std::array<RGBAWUV, 4> ParRGBAWUV{};  // wash pars 1..4, six-emitter fixtures
  std::array<RGB3, 4> ParRGB{};         // the same pars for RGB fixtures
  std::array<Bytes4, 4> ParRGBW{};      // the same pars for RGBW fixtures

  uint8_t Derby1R = 0, Derby1G = 0, Derby1B = 0, Derby1W = 0, Derby1Motor = 0;
  uint8_t Derby2R = 0, Derby2G = 0, Derby2B = 0, Derby2W = 0, Derby2Motor = 0;

  uint8_t MovePan = 0, MoveTilt = 0, MoveColor = 0, MoveGobo = 0, MoveDimmer = 0;

  bool StrobeSolid = false;     // strobe LEDs fully on
  bool StrobeUseCells = false;  // the four cells carry individual levels
  std::array<uint8_t, 4> StrobeCells{};
  uint8_t StrobeRate = 0;  // 0 = none
  uint8_t StrobeDim = 0;   // level when cells are not used

  uint8_t LaserColor = 0;  // 0 = laser off
  uint8_t LaserMotor = 0;

  CustomModeSettings Custom;  // normalised
  SoundFrameState Sound;      // all zero outside "Sound"
};

// Motor channel values: 5..127 turn one way (faster with the value), 134..255 the other way,
// 0..4 and 128..133 stop. Radians a second of the preview's rotation.
double motorRate(uint8_t v);

}  // namespace vc::dmx
