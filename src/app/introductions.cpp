/*
 * Turns rows describing who is introduced at a wedding into spoken sentences, clip file names and
 * JSON, and keeps each row's audio facts consistent. The automatic sentence follows from a row's
 * kind, names and flags; the row's own text takes precedence, and the result is compared with the
 * text a clip was generated from to tell whether the clip is out of date. Lists read from JSON go
 * through normalizeIntroItems, which rechecks clips on disk, while edited lists go through
 * mergeIntroEdits, which keeps clip paths from the current list. The code that builds clip names
 * and the code that recognises them must agree on one shape. No state is kept between calls.
 */
#include "app/introductions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "common/json_writer.h"
#include "common/path_clean.h"
#include "common/strings.h"

namespace fs = std::filesystem;

namespace vc::app {
namespace {

// Both ends belong to the range, and a single code point has lo equal to hi. The table of these
// must stay sorted by lo and free of overlaps, because isLetterOrDigit finds its range by binary
// search.
struct RuneRange {
  char32_t lo;
  char32_t hi;
};

// Letters (L*) and decimal digits (Nd) of every script: what a clip file name keeps.
constexpr RuneRange kLetterOrDigit[] = {
    {0x30, 0x39}, {0x41, 0x5A}, {0x61, 0x7A}, {0xAA, 0xAA}, {0xB5, 0xB5}, {0xBA, 0xBA},
    {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2C1}, {0x2C6, 0x2D1}, {0x2E0, 0x2E4}, {0x2EC, 0x2EC},
    {0x2EE, 0x2EE}, {0x370, 0x374}, {0x376, 0x377}, {0x37A, 0x37D}, {0x37F, 0x37F}, {0x386, 0x386},
    {0x388, 0x38A}, {0x38C, 0x38C}, {0x38E, 0x3A1}, {0x3A3, 0x3F5}, {0x3F7, 0x481}, {0x48A, 0x52F},
    {0x531, 0x556}, {0x559, 0x559}, {0x560, 0x588}, {0x5D0, 0x5EA}, {0x5EF, 0x5F2}, {0x620, 0x64A},
    {0x660, 0x669}, {0x66E, 0x66F}, {0x671, 0x6D3}, {0x6D5, 0x6D5}, {0x6E5, 0x6E6}, {0x6EE, 0x6FC},
    {0x6FF, 0x6FF}, {0x710, 0x710}, {0x712, 0x72F}, {0x74D, 0x7A5}, {0x7B1, 0x7B1}, {0x7C0, 0x7EA},
    {0x7F4, 0x7F5}, {0x7FA, 0x7FA}, {0x800, 0x815}, {0x81A, 0x81A}, {0x824, 0x824}, {0x828, 0x828},
    {0x840, 0x858}, {0x860, 0x86A}, {0x870, 0x887}, {0x889, 0x88E}, {0x8A0, 0x8C9}, {0x904, 0x939},
    {0x93D, 0x93D}, {0x950, 0x950}, {0x958, 0x961}, {0x966, 0x96F}, {0x971, 0x980}, {0x985, 0x98C},
    {0x98F, 0x990}, {0x993, 0x9A8}, {0x9AA, 0x9B0}, {0x9B2, 0x9B2}, {0x9B6, 0x9B9}, {0x9BD, 0x9BD},
    {0x9CE, 0x9CE}, {0x9DC, 0x9DD}, {0x9DF, 0x9E1}, {0x9E6, 0x9F1}, {0x9FC, 0x9FC}, {0xA05, 0xA0A},
    {0xA0F, 0xA10}, {0xA13, 0xA28}, {0xA2A, 0xA30}, {0xA32, 0xA33}, {0xA35, 0xA36}, {0xA38, 0xA39},
    {0xA59, 0xA5C}, {0xA5E, 0xA5E}, {0xA66, 0xA6F}, {0xA72, 0xA74}, {0xA85, 0xA8D}, {0xA8F, 0xA91},
    {0xA93, 0xAA8}, {0xAAA, 0xAB0}, {0xAB2, 0xAB3}, {0xAB5, 0xAB9}, {0xABD, 0xABD}, {0xAD0, 0xAD0},
    {0xAE0, 0xAE1}, {0xAE6, 0xAEF}, {0xAF9, 0xAF9}, {0xB05, 0xB0C}, {0xB0F, 0xB10}, {0xB13, 0xB28},
    {0xB2A, 0xB30}, {0xB32, 0xB33}, {0xB35, 0xB39}, {0xB3D, 0xB3D}, {0xB5C, 0xB5D}, {0xB5F, 0xB61},
    {0xB66, 0xB6F}, {0xB71, 0xB71}, {0xB83, 0xB83}, {0xB85, 0xB8A}, {0xB8E, 0xB90}, {0xB92, 0xB95},
    {0xB99, 0xB9A}, {0xB9C, 0xB9C}, {0xB9E, 0xB9F}, {0xBA3, 0xBA4}, {0xBA8, 0xBAA}, {0xBAE, 0xBB9},
    {0xBD0, 0xBD0}, {0xBE6, 0xBEF}, {0xC05, 0xC0C}, {0xC0E, 0xC10}, {0xC12, 0xC28}, {0xC2A, 0xC39},
    {0xC3D, 0xC3D}, {0xC58, 0xC5A}, {0xC5D, 0xC5D}, {0xC60, 0xC61}, {0xC66, 0xC6F}, {0xC80, 0xC80},
    {0xC85, 0xC8C}, {0xC8E, 0xC90}, {0xC92, 0xCA8}, {0xCAA, 0xCB3}, {0xCB5, 0xCB9}, {0xCBD, 0xCBD},
    {0xCDD, 0xCDE}, {0xCE0, 0xCE1}, {0xCE6, 0xCEF}, {0xCF1, 0xCF2}, {0xD04, 0xD0C}, {0xD0E, 0xD10},
    {0xD12, 0xD3A}, {0xD3D, 0xD3D}, {0xD4E, 0xD4E}, {0xD54, 0xD56}, {0xD5F, 0xD61}, {0xD66, 0xD6F},
    {0xD7A, 0xD7F}, {0xD85, 0xD96}, {0xD9A, 0xDB1}, {0xDB3, 0xDBB}, {0xDBD, 0xDBD}, {0xDC0, 0xDC6},
    {0xDE6, 0xDEF}, {0xE01, 0xE30}, {0xE32, 0xE33}, {0xE40, 0xE46}, {0xE50, 0xE59}, {0xE81, 0xE82},
    {0xE84, 0xE84}, {0xE86, 0xE8A}, {0xE8C, 0xEA3}, {0xEA5, 0xEA5}, {0xEA7, 0xEB0}, {0xEB2, 0xEB3},
    {0xEBD, 0xEBD}, {0xEC0, 0xEC4}, {0xEC6, 0xEC6}, {0xED0, 0xED9}, {0xEDC, 0xEDF}, {0xF00, 0xF00},
    {0xF20, 0xF29}, {0xF40, 0xF47}, {0xF49, 0xF6C}, {0xF88, 0xF8C}, {0x1000, 0x102A},
    {0x103F, 0x1049}, {0x1050, 0x1055}, {0x105A, 0x105D}, {0x1061, 0x1061}, {0x1065, 0x1066},
    {0x106E, 0x1070}, {0x1075, 0x1081}, {0x108E, 0x108E}, {0x1090, 0x1099}, {0x10A0, 0x10C5},
    {0x10C7, 0x10C7}, {0x10CD, 0x10CD}, {0x10D0, 0x10FA}, {0x10FC, 0x1248}, {0x124A, 0x124D},
    {0x1250, 0x1256}, {0x1258, 0x1258}, {0x125A, 0x125D}, {0x1260, 0x1288}, {0x128A, 0x128D},
    {0x1290, 0x12B0}, {0x12B2, 0x12B5}, {0x12B8, 0x12BE}, {0x12C0, 0x12C0}, {0x12C2, 0x12C5},
    {0x12C8, 0x12D6}, {0x12D8, 0x1310}, {0x1312, 0x1315}, {0x1318, 0x135A}, {0x1380, 0x138F},
    {0x13A0, 0x13F5}, {0x13F8, 0x13FD}, {0x1401, 0x166C}, {0x166F, 0x167F}, {0x1681, 0x169A},
    {0x16A0, 0x16EA}, {0x16F1, 0x16F8}, {0x1700, 0x1711}, {0x171F, 0x1731}, {0x1740, 0x1751},
    {0x1760, 0x176C}, {0x176E, 0x1770}, {0x1780, 0x17B3}, {0x17D7, 0x17D7}, {0x17DC, 0x17DC},
    {0x17E0, 0x17E9}, {0x1810, 0x1819}, {0x1820, 0x1878}, {0x1880, 0x1884}, {0x1887, 0x18A8},
    {0x18AA, 0x18AA}, {0x18B0, 0x18F5}, {0x1900, 0x191E}, {0x1946, 0x196D}, {0x1970, 0x1974},
    {0x1980, 0x19AB}, {0x19B0, 0x19C9}, {0x19D0, 0x19D9}, {0x1A00, 0x1A16}, {0x1A20, 0x1A54},
    {0x1A80, 0x1A89}, {0x1A90, 0x1A99}, {0x1AA7, 0x1AA7}, {0x1B05, 0x1B33}, {0x1B45, 0x1B4C},
    {0x1B50, 0x1B59}, {0x1B83, 0x1BA0}, {0x1BAE, 0x1BE5}, {0x1C00, 0x1C23}, {0x1C40, 0x1C49},
    {0x1C4D, 0x1C7D}, {0x1C80, 0x1C88}, {0x1C90, 0x1CBA}, {0x1CBD, 0x1CBF}, {0x1CE9, 0x1CEC},
    {0x1CEE, 0x1CF3}, {0x1CF5, 0x1CF6}, {0x1CFA, 0x1CFA}, {0x1D00, 0x1DBF}, {0x1E00, 0x1F15},
    {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59},
    {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC},
    {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB},
    {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x2071, 0x2071}, {0x207F, 0x207F},
    {0x2090, 0x209C}, {0x2102, 0x2102}, {0x2107, 0x2107}, {0x210A, 0x2113}, {0x2115, 0x2115},
    {0x2119, 0x211D}, {0x2124, 0x2124}, {0x2126, 0x2126}, {0x2128, 0x2128}, {0x212A, 0x212D},
    {0x212F, 0x2139}, {0x213C, 0x213F}, {0x2145, 0x2149}, {0x214E, 0x214E}, {0x2183, 0x2184},
    {0x2C00, 0x2CE4}, {0x2CEB, 0x2CEE}, {0x2CF2, 0x2CF3}, {0x2D00, 0x2D25}, {0x2D27, 0x2D27},
    {0x2D2D, 0x2D2D}, {0x2D30, 0x2D67}, {0x2D6F, 0x2D6F}, {0x2D80, 0x2D96}, {0x2DA0, 0x2DA6},
    {0x2DA8, 0x2DAE}, {0x2DB0, 0x2DB6}, {0x2DB8, 0x2DBE}, {0x2DC0, 0x2DC6}, {0x2DC8, 0x2DCE},
    {0x2DD0, 0x2DD6}, {0x2DD8, 0x2DDE}, {0x2E2F, 0x2E2F}, {0x3005, 0x3006}, {0x3031, 0x3035},
    {0x303B, 0x303C}, {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF},
    {0x4E00, 0xA48C}, {0xA4D0, 0xA4FD}, {0xA500, 0xA60C}, {0xA610, 0xA62B}, {0xA640, 0xA66E},
    {0xA67F, 0xA69D}, {0xA6A0, 0xA6E5}, {0xA717, 0xA71F}, {0xA722, 0xA788}, {0xA78B, 0xA7CA},
    {0xA7D0, 0xA7D1}, {0xA7D3, 0xA7D3}, {0xA7D5, 0xA7D9}, {0xA7F2, 0xA801}, {0xA803, 0xA805},
    {0xA807, 0xA80A}, {0xA80C, 0xA822}, {0xA840, 0xA873}, {0xA882, 0xA8B3}, {0xA8D0, 0xA8D9},
    {0xA8F2, 0xA8F7}, {0xA8FB, 0xA8FB}, {0xA8FD, 0xA8FE}, {0xA900, 0xA925}, {0xA930, 0xA946},
    {0xA960, 0xA97C}, {0xA984, 0xA9B2}, {0xA9CF, 0xA9D9}, {0xA9E0, 0xA9E4}, {0xA9E6, 0xA9FE},
    {0xAA00, 0xAA28}, {0xAA40, 0xAA42}, {0xAA44, 0xAA4B}, {0xAA50, 0xAA59}, {0xAA60, 0xAA76},
    {0xAA7A, 0xAA7A}, {0xAA7E, 0xAAAF}, {0xAAB1, 0xAAB1}, {0xAAB5, 0xAAB6}, {0xAAB9, 0xAABD},
    {0xAAC0, 0xAAC0}, {0xAAC2, 0xAAC2}, {0xAADB, 0xAADD}, {0xAAE0, 0xAAEA}, {0xAAF2, 0xAAF4},
    {0xAB01, 0xAB06}, {0xAB09, 0xAB0E}, {0xAB11, 0xAB16}, {0xAB20, 0xAB26}, {0xAB28, 0xAB2E},
    {0xAB30, 0xAB5A}, {0xAB5C, 0xAB69}, {0xAB70, 0xABE2}, {0xABF0, 0xABF9}, {0xAC00, 0xD7A3},
    {0xD7B0, 0xD7C6}, {0xD7CB, 0xD7FB}, {0xF900, 0xFA6D}, {0xFA70, 0xFAD9}, {0xFB00, 0xFB06},
    {0xFB13, 0xFB17}, {0xFB1D, 0xFB1D}, {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C},
    {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44}, {0xFB46, 0xFBB1}, {0xFBD3, 0xFD3D},
    {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFB}, {0xFE70, 0xFE74}, {0xFE76, 0xFEFC},
    {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7},
    {0xFFCA, 0xFFCF}, {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC}, {0x10000, 0x1000B}, {0x1000D, 0x10026},
    {0x10028, 0x1003A}, {0x1003C, 0x1003D}, {0x1003F, 0x1004D}, {0x10050, 0x1005D},
    {0x10080, 0x100FA}, {0x10280, 0x1029C}, {0x102A0, 0x102D0}, {0x10300, 0x1031F},
    {0x1032D, 0x10340}, {0x10342, 0x10349}, {0x10350, 0x10375}, {0x10380, 0x1039D},
    {0x103A0, 0x103C3}, {0x103C8, 0x103CF}, {0x10400, 0x1049D}, {0x104A0, 0x104A9},
    {0x104B0, 0x104D3}, {0x104D8, 0x104FB}, {0x10500, 0x10527}, {0x10530, 0x10563},
    {0x10570, 0x1057A}, {0x1057C, 0x1058A}, {0x1058C, 0x10592}, {0x10594, 0x10595},
    {0x10597, 0x105A1}, {0x105A3, 0x105B1}, {0x105B3, 0x105B9}, {0x105BB, 0x105BC},
    {0x10600, 0x10736}, {0x10740, 0x10755}, {0x10760, 0x10767}, {0x10780, 0x10785},
    {0x10787, 0x107B0}, {0x107B2, 0x107BA}, {0x10800, 0x10805}, {0x10808, 0x10808},
    {0x1080A, 0x10835}, {0x10837, 0x10838}, {0x1083C, 0x1083C}, {0x1083F, 0x10855},
    {0x10860, 0x10876}, {0x10880, 0x1089E}, {0x108E0, 0x108F2}, {0x108F4, 0x108F5},
    {0x10900, 0x10915}, {0x10920, 0x10939}, {0x10980, 0x109B7}, {0x109BE, 0x109BF},
    {0x10A00, 0x10A00}, {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A35},
    {0x10A60, 0x10A7C}, {0x10A80, 0x10A9C}, {0x10AC0, 0x10AC7}, {0x10AC9, 0x10AE4},
    {0x10B00, 0x10B35}, {0x10B40, 0x10B55}, {0x10B60, 0x10B72}, {0x10B80, 0x10B91},
    {0x10C00, 0x10C48}, {0x10C80, 0x10CB2}, {0x10CC0, 0x10CF2}, {0x10D00, 0x10D23},
    {0x10D30, 0x10D39}, {0x10E80, 0x10EA9}, {0x10EB0, 0x10EB1}, {0x10F00, 0x10F1C},
    {0x10F27, 0x10F27}, {0x10F30, 0x10F45}, {0x10F70, 0x10F81}, {0x10FB0, 0x10FC4},
    {0x10FE0, 0x10FF6}, {0x11003, 0x11037}, {0x11066, 0x1106F}, {0x11071, 0x11072},
    {0x11075, 0x11075}, {0x11083, 0x110AF}, {0x110D0, 0x110E8}, {0x110F0, 0x110F9},
    {0x11103, 0x11126}, {0x11136, 0x1113F}, {0x11144, 0x11144}, {0x11147, 0x11147},
    {0x11150, 0x11172}, {0x11176, 0x11176}, {0x11183, 0x111B2}, {0x111C1, 0x111C4},
    {0x111D0, 0x111DA}, {0x111DC, 0x111DC}, {0x11200, 0x11211}, {0x11213, 0x1122B},
    {0x11280, 0x11286}, {0x11288, 0x11288}, {0x1128A, 0x1128D}, {0x1128F, 0x1129D},
    {0x1129F, 0x112A8}, {0x112B0, 0x112DE}, {0x112F0, 0x112F9}, {0x11305, 0x1130C},
    {0x1130F, 0x11310}, {0x11313, 0x11328}, {0x1132A, 0x11330}, {0x11332, 0x11333},
    {0x11335, 0x11339}, {0x1133D, 0x1133D}, {0x11350, 0x11350}, {0x1135D, 0x11361},
    {0x11400, 0x11434}, {0x11447, 0x1144A}, {0x11450, 0x11459}, {0x1145F, 0x11461},
    {0x11480, 0x114AF}, {0x114C4, 0x114C5}, {0x114C7, 0x114C7}, {0x114D0, 0x114D9},
    {0x11580, 0x115AE}, {0x115D8, 0x115DB}, {0x11600, 0x1162F}, {0x11644, 0x11644},
    {0x11650, 0x11659}, {0x11680, 0x116AA}, {0x116B8, 0x116B8}, {0x116C0, 0x116C9},
    {0x11700, 0x1171A}, {0x11730, 0x11739}, {0x11740, 0x11746}, {0x11800, 0x1182B},
    {0x118A0, 0x118E9}, {0x118FF, 0x11906}, {0x11909, 0x11909}, {0x1190C, 0x11913},
    {0x11915, 0x11916}, {0x11918, 0x1192F}, {0x1193F, 0x1193F}, {0x11941, 0x11941},
    {0x11950, 0x11959}, {0x119A0, 0x119A7}, {0x119AA, 0x119D0}, {0x119E1, 0x119E1},
    {0x119E3, 0x119E3}, {0x11A00, 0x11A00}, {0x11A0B, 0x11A32}, {0x11A3A, 0x11A3A},
    {0x11A50, 0x11A50}, {0x11A5C, 0x11A89}, {0x11A9D, 0x11A9D}, {0x11AB0, 0x11AF8},
    {0x11C00, 0x11C08}, {0x11C0A, 0x11C2E}, {0x11C40, 0x11C40}, {0x11C50, 0x11C59},
    {0x11C72, 0x11C8F}, {0x11D00, 0x11D06}, {0x11D08, 0x11D09}, {0x11D0B, 0x11D30},
    {0x11D46, 0x11D46}, {0x11D50, 0x11D59}, {0x11D60, 0x11D65}, {0x11D67, 0x11D68},
    {0x11D6A, 0x11D89}, {0x11D98, 0x11D98}, {0x11DA0, 0x11DA9}, {0x11EE0, 0x11EF2},
    {0x11FB0, 0x11FB0}, {0x12000, 0x12399}, {0x12480, 0x12543}, {0x12F90, 0x12FF0},
    {0x13000, 0x1342E}, {0x14400, 0x14646}, {0x16800, 0x16A38}, {0x16A40, 0x16A5E},
    {0x16A60, 0x16A69}, {0x16A70, 0x16ABE}, {0x16AC0, 0x16AC9}, {0x16AD0, 0x16AED},
    {0x16B00, 0x16B2F}, {0x16B40, 0x16B43}, {0x16B50, 0x16B59}, {0x16B63, 0x16B77},
    {0x16B7D, 0x16B8F}, {0x16E40, 0x16E7F}, {0x16F00, 0x16F4A}, {0x16F50, 0x16F50},
    {0x16F93, 0x16F9F}, {0x16FE0, 0x16FE1}, {0x16FE3, 0x16FE3}, {0x17000, 0x187F7},
    {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB},
    {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167},
    {0x1B170, 0x1B2FB}, {0x1BC00, 0x1BC6A}, {0x1BC70, 0x1BC7C}, {0x1BC80, 0x1BC88},
    {0x1BC90, 0x1BC99}, {0x1D400, 0x1D454}, {0x1D456, 0x1D49C}, {0x1D49E, 0x1D49F},
    {0x1D4A2, 0x1D4A2}, {0x1D4A5, 0x1D4A6}, {0x1D4A9, 0x1D4AC}, {0x1D4AE, 0x1D4B9},
    {0x1D4BB, 0x1D4BB}, {0x1D4BD, 0x1D4C3}, {0x1D4C5, 0x1D505}, {0x1D507, 0x1D50A},
    {0x1D50D, 0x1D514}, {0x1D516, 0x1D51C}, {0x1D51E, 0x1D539}, {0x1D53B, 0x1D53E},
    {0x1D540, 0x1D544}, {0x1D546, 0x1D546}, {0x1D54A, 0x1D550}, {0x1D552, 0x1D6A5},
    {0x1D6A8, 0x1D6C0}, {0x1D6C2, 0x1D6DA}, {0x1D6DC, 0x1D6FA}, {0x1D6FC, 0x1D714},
    {0x1D716, 0x1D734}, {0x1D736, 0x1D74E}, {0x1D750, 0x1D76E}, {0x1D770, 0x1D788},
    {0x1D78A, 0x1D7A8}, {0x1D7AA, 0x1D7C2}, {0x1D7C4, 0x1D7CB}, {0x1D7CE, 0x1D7FF},
    {0x1DF00, 0x1DF1E}, {0x1E100, 0x1E12C}, {0x1E137, 0x1E13D}, {0x1E140, 0x1E149},
    {0x1E14E, 0x1E14E}, {0x1E290, 0x1E2AD}, {0x1E2C0, 0x1E2EB}, {0x1E2F0, 0x1E2F9},
    {0x1E7E0, 0x1E7E6}, {0x1E7E8, 0x1E7EB}, {0x1E7ED, 0x1E7EE}, {0x1E7F0, 0x1E7FE},
    {0x1E800, 0x1E8C4}, {0x1E900, 0x1E943}, {0x1E94B, 0x1E94B}, {0x1E950, 0x1E959},
    {0x1EE00, 0x1EE03}, {0x1EE05, 0x1EE1F}, {0x1EE21, 0x1EE22}, {0x1EE24, 0x1EE24},
    {0x1EE27, 0x1EE27}, {0x1EE29, 0x1EE32}, {0x1EE34, 0x1EE37}, {0x1EE39, 0x1EE39},
    {0x1EE3B, 0x1EE3B}, {0x1EE42, 0x1EE42}, {0x1EE47, 0x1EE47}, {0x1EE49, 0x1EE49},
    {0x1EE4B, 0x1EE4B}, {0x1EE4D, 0x1EE4F}, {0x1EE51, 0x1EE52}, {0x1EE54, 0x1EE54},
    {0x1EE57, 0x1EE57}, {0x1EE59, 0x1EE59}, {0x1EE5B, 0x1EE5B}, {0x1EE5D, 0x1EE5D},
    {0x1EE5F, 0x1EE5F}, {0x1EE61, 0x1EE62}, {0x1EE64, 0x1EE64}, {0x1EE67, 0x1EE6A},
    {0x1EE6C, 0x1EE72}, {0x1EE74, 0x1EE77}, {0x1EE79, 0x1EE7C}, {0x1EE7E, 0x1EE7E},
    {0x1EE80, 0x1EE89}, {0x1EE8B, 0x1EE9B}, {0x1EEA1, 0x1EEA3}, {0x1EEA5, 0x1EEA9},
    {0x1EEAB, 0x1EEBB}, {0x1FBF0, 0x1FBF9}, {0x20000, 0x2A6DF}, {0x2A700, 0x2B738},
    {0x2B740, 0x2B81D}, {0x2B820, 0x2CEA1}, {0x2CEB0, 0x2EBE0}, {0x2F800, 0x2FA1D},
    {0x30000, 0x3134A},
};

// Decides which characters survive in a clip file name. ASCII is answered by direct comparison, so
// the table is consulted only for code points from 0x80 up.
bool isLetterOrDigit(char32_t r) {
  if (r < 0x80) return (r >= '0' && r <= '9') || (r >= 'A' && r <= 'Z') || (r >= 'a' && r <= 'z');
  // Finds the first range that starts after r, so the only range that can hold r is the one before
  // it. For 0xD7 the search lands on {0xD8, 0xF6}; the range before is {0xC0, 0xD6}, whose end
  // lies below 0xD7, so the answer is no.
  const auto it = std::upper_bound(std::begin(kLetterOrDigit), std::end(kLetterOrDigit), r,
                                   [](char32_t v, const RuneRange& range) { return v < range.lo; });
  // The comparison with the table's start keeps std::prev from stepping in front of the first
  // range.
  return it != std::begin(kLetterOrDigit) && r <= std::prev(it)->hi;
}

// Strips underscores at both ends and keeps those inside. Text that is empty or all underscores
// gives an empty string, which callers use as the sign that nothing usable is left.
std::string trimUnderscores(std::string_view s) {
  const size_t b = s.find_first_not_of('_');
  if (b == std::string_view::npos) return "";
  const size_t e = s.find_last_not_of('_');
  // For "_a_b_" b is 1 and e is 3, so three characters are kept: "a_b".
  return std::string(s.substr(b, e - b + 1));
}

// Works from left to right and does not search the inserted text again, so a replacement may
// contain the searched text without looping. The searched text must not be empty: find would then
// match at pos each time and pos would never advance.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    pos = hit + from.size();
  }
  // Adds what follows the last match, or the whole text when there was no match.
  out.append(s.substr(pos));
  return out;
}

// Puts the text in unchanged, so callers pass names already trimmed and choose the wording when a
// name is missing.
std::string welcome(std::string_view who) { return "Please welcome " + std::string(who) + "!"; }

// Shared shape of the two-person kinds ("parents_bride", "parents_groom").
std::string parentsScript(const IntroItem& row, const std::string& n1, const std::string& n2, std::string_view side) {
  // The Include flags decide who is announced and the names only add detail, so a name filled in
  // for a person who is not included is not spoken.
  const std::string both = "the parents of the " + std::string(side);
  // With both included and just one name known, the phrase still covers both parents: "Ann" and an
  // empty second name give "Please welcome the parents of the bride, Ann!".
  if (row.Include1 && row.Include2) {
    if (!n1.empty() && !n2.empty()) return welcome(both + ", " + n1 + " and " + n2);
    if (!n1.empty()) return welcome(both + ", " + n1);
    if (!n2.empty()) return welcome(both + ", " + n2);
    return welcome(both);
  }
  if (row.Include1) {
    const std::string mother = "the mother of the " + std::string(side);
    return welcome(n1.empty() ? mother : mother + ", " + n1);
  }
  if (row.Include2) {
    const std::string father = "the father of the " + std::string(side);
    return welcome(n2.empty() ? father : father + ", " + n2);
  }
  // With neither person included the row still gets a sentence, the general one without names.
  return welcome(both);
}

// Differs from parentsScript when both people are included but one name is missing: there is no
// shared phrase such as "the parents" to fall back on, so only the named person is announced.
std::string mohScript(const IntroItem& row, const std::string& n1, const std::string& n2) {
  const std::string maid = "the maid of honor";
  const std::string best = "the best man";
  // Equal flags mean both or neither. Both without names, and neither whatever the names are, end
  // in the sentence that mentions the two roles alone.
  if (row.Include1 == row.Include2) {
    if (row.Include1) {
      if (!n1.empty() && !n2.empty()) return welcome(maid + ", " + n1 + ", and " + best + ", " + n2);
      if (!n1.empty()) return welcome(maid + ", " + n1);
      if (!n2.empty()) return welcome(best + ", " + n2);
    }
    return welcome(maid + " and " + best);
  }
  // The flags differ from here on, so exactly one person is included and testing Include1 settles
  // which.
  if (row.Include1) return welcome(n1.empty() ? maid : maid + ", " + n1);
  return welcome(n2.empty() ? best : best + ", " + n2);
}

// Used for the kinds that have one name field in play; a missing name leaves just the description,
// as in "Please welcome our flower girl!".
std::string singleScript(std::string_view who, const std::string& n1) {
  return welcome(n1.empty() ? std::string(who) : std::string(who) + ", " + n1);
}

// Returns the one name that is present when the other is empty, and an empty string when both are,
// so there is never a dangling "and".
std::string joinNames(const std::string& n1, const std::string& n2) {
  if (!n1.empty() && !n2.empty()) return n1 + " and " + n2;
  return n1.empty() ? n2 : n1;
}

// Lists the kinds whose Include1 and Include2 flags select the names to show. "couple" is not
// among them because it goes by which names are filled in, not by the flags.
bool isTwoPersonKind(std::string_view kind) {
  return kind == "parents_bride" || kind == "parents_groom" || kind == "moh_bm";
}

// The id doubles as the kind, which suits rows that occur once in the default list. Names and
// script are left for the caller to fill in.
IntroItem defaultRow(std::string id, std::string role, bool inc1, std::string label1, bool inc2, std::string label2) {
  IntroItem row;
  // Kind has to be copied before the next line moves id away.
  row.Kind = id;
  row.ID = std::move(id);
  row.Role = std::move(role);
  row.Include1 = inc1;
  row.Label1 = std::move(label1);
  row.Include2 = inc2;
  row.Label2 = std::move(label2);
  return row;
}

// Unix milliseconds of a regular file's modification time, or nothing when it is not one.
std::optional<int64_t> regularFileMTimeMillis(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts as one, while a folder, a
  // device or a path that cannot be examined gives nothing.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The seconds are widened to 64 bits before the multiplication so that it cannot overflow a
  // narrower type. A time of 12 s and 345678901 ns becomes 12000 + 345 = 12345.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

}  // namespace

// Gives callers outside this namespace block the same test that the file names are built with, so
// both judge a character by one table.
bool isLetterOrDigitRune(char32_t r) { return isLetterOrDigit(r); }

// Produces 19 rows in running order: both sets of parents, the grandparents, twelve couples, the
// flower girl, the ring bearer, the maid of honor with the best man, and the entrance last. The
// entrance is the only row whose Include is switched on here.
std::vector<IntroItem> DefaultWeddingIntros(std::string_view coupleName) {
  std::vector<IntroItem> rows;
  rows.push_back(defaultRow("parents_bride", "Parents of the Bride", true, "Mother of the Bride", true,
                            "Father of the Bride"));
  rows.push_back(defaultRow("parents_groom", "Parents of the Groom", true, "Mother of the Groom", true,
                            "Father of the Groom"));
  rows.push_back(defaultRow("grandparents", "Grandparents", false, "Grandparents", false, ""));
  for (int i = 1; i <= 12; ++i) {
    // All twelve rows share the kind "couple" so that they get the same wording, but each needs an
    // ID of its own because mergeIntroEdits and uniqueIntroClipPath tell rows apart by ID.
    IntroItem row = defaultRow("couple", "Couple " + std::to_string(i), false, "Bridesmaid", false, "Groomsman");
    row.ID = "couple_" + std::to_string(i);
    rows.push_back(std::move(row));
  }
  rows.push_back(defaultRow("flower_girl", "Flower Girl", false, "Flower Girl", false, ""));
  rows.push_back(defaultRow("ring_bearer", "Ring Bearer", false, "Ring Bearer", false, ""));
  rows.push_back(defaultRow("moh_bm", "Maid of Honor & Best Man", true, "Maid of Honor", true, "Best Man"));
  IntroItem entrance = defaultRow("grand_entrance", "Bride & Groom (Grand Entrance)", false, "Bride & Groom", false, "");
  entrance.Include = true;
  entrance.Name1 = trimSpace(coupleName);
  // A blank couple name is replaced in the row itself, so the clip file name and the displayed
  // name have something to show as well as the script.
  if (entrance.Name1.empty()) entrance.Name1 = "the newlyweds";
  rows.push_back(std::move(entrance));
  // Scripts come last because they are derived from the finished names, roles and flags. A couple
  // without names is announced by its role: "Please welcome Couple 3!".
  for (auto& row : rows) row.Script = BuildAutoIntroScript(row);
  return rows;
}

// The wording depends on Kind, compared exactly, and not on ID. Names are trimmed first, so one
// made only of spaces counts as missing.
std::string BuildAutoIntroScript(const IntroItem& row) {
  const std::string n1 = trimSpace(row.Name1);
  const std::string n2 = trimSpace(row.Name2);
  const std::string& kind = row.Kind;
  // Couples ignore the Include flags, which the default rows leave off, and announce whoever has a
  // name.
  if (kind == "couple") {
    if (!n1.empty() && !n2.empty()) return "Please welcome bridesmaid " + n1 + " and groomsman " + n2 + "!";
    if (!n1.empty()) return welcome("bridesmaid " + n1);
    if (!n2.empty()) return welcome("groomsman " + n2);
    return welcome(row.Role);
  }
  if (kind == "parents_bride") return parentsScript(row, n1, n2, "bride");
  if (kind == "parents_groom") return parentsScript(row, n1, n2, "groom");
  if (kind == "moh_bm") return mohScript(row, n1, n2);
  // The kinds from here to the grand entrance speak only Name1; a second name on such a row has no
  // effect.
  if (kind == "grandparents") return singleScript("the grandparents", n1);
  if (kind == "grandparents_bride") return singleScript("the grandparents of the bride", n1);
  if (kind == "grandparents_groom") return singleScript("the grandparents of the groom", n1);
  if (kind == "flower_girl") return singleScript("our flower girl", n1);
  if (kind == "ring_bearer") return singleScript("our ring bearer", n1);
  if (kind == "grand_entrance")
    return "For the very first time as husband and wife, please welcome " + (n1.empty() ? "the newlyweds" : n1) + "!";
  // Reached by custom rows and by any kind not handled above. A role "Cousin" with the name "Sam"
  // gives "Please welcome Cousin, Sam!", and a row with neither still gets a general sentence.
  const std::string role = trimSpace(row.Role);
  if (!role.empty() && !n1.empty()) return welcome(role + ", " + n1);
  if (!n1.empty()) return welcome(n1);
  if (!role.empty()) return welcome(role);
  return welcome("our special guests");
}

// The text a clip for this row should speak: the row's own script, or the automatic one when that
// is blank. Because the result is trimmed, spaces added around a script do not make an existing
// clip look out of date.
std::string EffectiveIntroScript(const IntroItem& row) {
  std::string script = trimSpace(row.Script);
  if (!script.empty()) return script;
  return trimSpace(BuildAutoIntroScript(row));
}

// Supplies the names part of the clip file name and follows the script's rules about who takes
// part, so a person left out of a two-person row does not appear in the name either.
std::string IntroDisplayNames(const IntroItem& row) {
  const std::string n1 = trimSpace(row.Name1);
  const std::string n2 = trimSpace(row.Name2);
  if (row.Kind == "couple") return joinNames(n1, n2);
  if (isTwoPersonKind(row.Kind)) {
    if (row.Include1 && row.Include2) return joinNames(n1, n2);
    if (row.Include1) return n1;
    if (row.Include2) return n2;
    // Nobody is included, so the names are withheld even if they are filled in, matching the
    // general sentence the script builders use.
    return "";
  }
  return n1;
}

// True when a ready clip with source "ai" was generated from a text other than the row's present
// one. Clips from other sources are never marked, nor are those without a recorded text, as there
// is nothing to compare. If the script is blank, changing a name is enough to mark the row,
// because the automatic sentence changes with it.
bool IsIntroModified(const IntroItem& row) {
  if (!row.AudioReady || row.AudioSource != "ai") return false;
  const std::string generated = trimSpace(row.GeneratedScript);
  return !generated.empty() && generated != EffectiveIntroScript(row);
}

// Keeps letters and digits and turns each run of anything else into one underscore. The result has
// no underscore at either end, is limited in length, and is empty when the text holds no letter or
// digit, so callers need a fallback.
std::string sanitizeIntroFilenamePart(std::string_view text) {
  // The two signs are spelled out before the loop, which would otherwise reduce them to
  // separators: "Anna & Bob" becomes "Anna  and  Bob" and then "Anna_and_Bob".
  const std::string spelled = replaceAll(replaceAll(trimSpace(text), "&", " and "), "+", " and ");
  std::string out;
  std::string_view rest = spelled;
  while (!rest.empty()) {
    const DecodedRune d = decodeRune(rest);
    // An invalid byte decodes as U+FFFD of size 1 and becomes a separator like any other symbol.
    if (isLetterOrDigit(d.rune) && !(d.rune == 0xFFFD && d.size == 1)) {
      // The original bytes are copied, so a letter of several bytes stays whole without being
      // encoded again.
      out.append(rest.substr(0, d.size));
    } else if (!out.empty() && out.back() != '_') {
      // The condition on this branch drops separators at the start and folds repeated ones, so "a
      // - b" gives "a_b".
      out.push_back('_');
    }
    rest.remove_prefix(d.size);
  }
  out = trimUnderscores(out);
  // The limit counts bytes, not characters: letters of three bytes each leave room for 24. The cut
  // can fall right after a separator, hence the second trim.
  if (out.size() > 72) out = trimUnderscores(truncateUtf8(out, 72));
  return out;
}

// Position 3 with the role "Couple 1" and the names "Ann" and "Bob" gives
// "03_Introduction_Couple_1_Ann_and_Bob.mp3". isIntroClipFileName accepts exactly this pattern, so
// a change to the shape has to be made in both places.
std::string BuildIntroMP3Filename(int64_t position, const IntroItem& row) {
  if (position < 1) position = 1;
  // The entrance gets fixed words because its default role would come out as
  // "Bride_and_Groom_Grand_Entrance".
  std::string rolePart = sanitizeIntroFilenamePart(row.Kind == "grand_entrance" ? "Bride and Groom" : row.Role);
  // A role made only of symbols or spaces sanitizes to nothing; the substitute keeps the part
  // after "_Introduction_" from being empty.
  if (rolePart.empty()) rolePart = "Guest";
  const std::string names = sanitizeIntroFilenamePart(IntroDisplayNames(row));
  std::string number = std::to_string(position);
  // Two digits keep names up to 99 in row order when sorted as text. Larger numbers keep all their
  // digits, so 100 stays "100".
  if (number.size() < 2) number = "0" + number;
  std::string name = number + "_Introduction_" + rolePart;
  if (!names.empty()) name += "_" + names;
  return name + ".mp3";
}

// Brings a list into a state the rest of the code can rely on: identifying fields filled in, the
// audio facts checked against the disk, and the derived flags computed afresh. Rows keep their
// order and none is dropped.
std::vector<IntroItem> normalizeIntroItems(const std::optional<std::vector<IntroItem>>& rows,
                                           std::string_view coupleName) {
  // Having no list and having an empty one are different: the first gets the default rows, the
  // second stays empty so that a user who removed every row does not see them return.
  if (!rows) return DefaultWeddingIntros(coupleName);
  std::vector<IntroItem> out;
  out.reserve(rows->size());
  for (size_t i = 0; i < rows->size(); ++i) {
    IntroItem row = (*rows)[i];
    // The number is the row's place counted from 1, so the third row without an ID becomes
    // "intro_3".
    if (trimSpace(row.ID).empty()) row.ID = "intro_" + std::to_string(i + 1);
    if (trimSpace(row.Kind).empty()) row.Kind = "custom";
    if (trimSpace(row.Role).empty()) row.Role = "Custom Intro";
    // A script that was edited to blank stays blank in the row. EffectiveIntroScript still
    // supplies the automatic sentence when one is needed.
    if (!row.ScriptEdited && trimSpace(row.Script).empty()) row.Script = BuildAutoIntroScript(row);
    if (!row.AudioPath.empty()) {
      // The path is cleaned first so that the file name, the disk check and later path comparisons
      // all use the same spelling.
      row.AudioPath = cleanPath(row.AudioPath);
      row.AudioName = pathBase(row.AudioPath);
      if (const auto mtime = regularFileMTimeMillis(row.AudioPath)) {
        // Readiness comes from the disk and the stored flag is overwritten, since the file may
        // have been removed or put back since the list was saved.
        row.AudioReady = true;
        // A recorded time is kept; the file's own time only fills the gap.
        if (row.AudioUpdatedAt == 0) row.AudioUpdatedAt = *mtime;
        // A generated clip without a recorded text is taken to speak the present script. It
        // therefore starts out unmodified, and later edits can be noticed.
        if (row.AudioSource == "ai" && trimSpace(row.GeneratedScript).empty())
          row.GeneratedScript = EffectiveIntroScript(row);
      } else {
        // The path is kept although the file is missing, so the row becomes ready again if the
        // file is back at a later pass.
        row.AudioReady = false;
      }
    } else {
      // Without a path these facts have nothing to describe. Source and generated text stay, but
      // have no effect on the modified flag while the row is not ready.
      row.AudioName.clear();
      row.AudioReady = false;
      row.AudioUpdatedAt = 0;
    }
    // Has to follow the steps above, because the answer depends on the readiness, the generated
    // text and the script they settle.
    row.Modified = IsIntroModified(row);
    out.push_back(std::move(row));
  }
  return out;
}

// Only chooses the path and creates nothing. A project's own folder comes first, then the
// configuration folder, then the temporary one, so a project at "/p/wed" keeps its clips in
// "/p/wed/introductions".
fs::path introductionsFolderFor(std::string_view projectRoot, const Paths& paths) {
  // Trimming serves just to detect a blank root; the root itself is used as given.
  if (!trimSpace(projectRoot).empty()) return fs::path(std::string(projectRoot)) / "introductions";
  if (!paths.configDir.empty()) return paths.configDir / "Vowcaster" / "introductions";
  return paths.tempDir / "Vowcaster" / "introductions";
}

// Chooses the folder as introductionsFolderFor does and makes sure it exists. On failure the
// levels created so far remain.
Result<fs::path> introductionsDirFor(std::string_view projectRoot, const Paths& paths) {
  const fs::path dir = introductionsFolderFor(projectRoot, paths);
  // Create each missing level with 0755 (before the umask); levels that exist are kept.
  fs::path built;
  for (const auto& part : dir) {
    // Each round adds one component, so "/a/b" is tried as "/", then "/a", then "/a/b", and a
    // parent exists before its child is made.
    built /= part;
    // EEXIST counts as success, but mkdir also reports it when a plain file has that name. The
    // check after the loop catches this for the last level.
    if (::mkdir(built.c_str(), 0755) != 0 && errno != EEXIST)
      return fail("mkdir " + built.string() + ": " + errnoText(errno));
  }
  std::error_code ec;
  // Passing ec keeps a failed query from throwing; it is reported as not being a directory.
  if (!fs::is_directory(dir, ec)) return fail("mkdir " + dir.string() + ": not a directory");
  return dir;
}

// The incoming list decides which rows exist, their order and their texts, while the clip path and
// source come from the current list whatever the edit carries. A current row missing from the edit
// is absent from the result.
std::vector<IntroItem> mergeIntroEdits(const std::vector<IntroItem>& current, std::vector<IntroItem> incoming) {
  std::unordered_set<std::string> claimed;
  for (auto& row : incoming) {
    const IntroItem* live = nullptr;
    // Only the first incoming row with a given ID takes over the current row's clip. A later
    // duplicate is treated like a new row, so two rows do not end up sharing one file.
    if (!claimed.contains(row.ID)) {
      for (const auto& c : current)
        if (c.ID == row.ID) {
          live = &c;
          break;
        }
    }
    if (!live) {
      // A row with no counterpart starts without a clip, whatever path it arrived with.
      row.AudioPath.clear();
      row.AudioSource.clear();
      continue;
    }
    claimed.insert(row.ID);
    // Copied even when empty, so an edit based on an older list cannot bring back a clip the
    // current row no longer has.
    row.AudioPath = live->AudioPath;
    row.AudioSource = live->AudioSource;
    // An edit that left out the generated text or, below, the time of the clip gets the current
    // values; without the text a changed script could not be recognised.
    if (trimSpace(row.GeneratedScript).empty() && !trimSpace(live->GeneratedScript).empty())
      row.GeneratedScript = live->GeneratedScript;
    if (row.AudioUpdatedAt == 0 && live->AudioUpdatedAt != 0) row.AudioUpdatedAt = live->AudioUpdatedAt;
  }
  return incoming;
}

// Accepts names of the shape BuildIntroMP3Filename produces: two or more digits, the fixed middle,
// at least one character, and the extension in lower case. "03_Introduction_Guest.mp3" passes,
// while "3_Introduction_Guest.mp3" and "03_Introduction_.mp3" do not. A numbered name from
// uniqueIntroClipPath passes too, since "_2" is underscore and digit.
bool isIntroClipFileName(std::string_view name) {
  constexpr std::string_view kMiddle = "_Introduction_";
  constexpr std::string_view kExt = ".mp3";
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits < 2 || name.substr(digits, kMiddle.size()) != kMiddle) return false;
  std::string_view rest = name.substr(digits + kMiddle.size());
  // The length test comes first so that the subtraction cannot wrap below zero, and it also
  // refuses a name with nothing between the middle and the extension.
  if (rest.size() <= kExt.size() || rest.substr(rest.size() - kExt.size()) != kExt) return false;
  rest.remove_suffix(kExt.size());
  while (!rest.empty()) {
    const DecodedRune d = decodeRune(rest);
    // The same character test as in sanitizeIntroFilenamePart, with the underscore allowed as
    // well. A space, a dot or an invalid byte rejects the name.
    if (d.rune != '_' && !(isLetterOrDigit(d.rune) && !(d.rune == 0xFFFD && d.size == 1))) return false;
    rest.remove_prefix(d.size);
  }
  return true;
}

// Answers whether a clip may be deleted and deletes nothing itself. The file must lie in the
// introductions folder, carry a generated clip's name and be used by no row, so the caller should
// pass the list as it stands after its change.
bool introClipDeletable(std::string_view path, std::string_view introDir, const std::vector<IntroItem>& rows) {
  if (path.empty() || introDir.empty()) return false;
  const std::string cleaned = cleanPath(path);
  // Comparing the parent folder exactly leaves out files in subfolders, and cleaning both sides
  // first makes different spellings of one folder match.
  if (pathDir(cleaned) != cleanPath(introDir) || !isIntroClipFileName(pathBase(cleaned))) return false;
  return std::none_of(rows.begin(), rows.end(), [&](const IntroItem& r) {
    return !r.AudioPath.empty() && cleanPath(r.AudioPath) == cleaned;
  });
}

// Gives a path that no other row uses. The row's own present clip does not count as taken, so
// voicing a row again can reuse its name. Only the rows are consulted, not the disk, so a file may
// already exist at the result.
std::string uniqueIntroClipPath(std::string_view dir, int64_t position, const IntroItem& row,
                                const std::vector<IntroItem>& rows) {
  const std::string base = BuildIntroMP3Filename(position, row);
  // Removes the four characters of ".mp3", which BuildIntroMP3Filename always appends, so that a
  // number can go before the extension.
  const std::string stem = base.substr(0, base.size() - 4);
  auto takenByOther = [&](const std::string& path) {
    return std::any_of(rows.begin(), rows.end(), [&](const IntroItem& r) {
      return r.ID != row.ID && !r.AudioPath.empty() && cleanPath(r.AudioPath) == path;
    });
  };
  std::string path = cleanPath(std::string(dir) + "/" + base);
  // Numbering starts at 2: if another row holds "03_Introduction_Guest.mp3", the next candidate is
  // "03_Introduction_Guest_2.mp3". The search ends because the list is finite and each candidate
  // is new.
  for (int n = 2; takenByOther(path); ++n) path = cleanPath(std::string(dir) + "/" + stem + "_" + std::to_string(n) + ".mp3");
  return path;
}

// Out-of-range values are moved to the nearest limit instead of being refused: -5 becomes 0 and 90
// becomes 60.
int64_t ClampIntroSpacebarCooldown(int64_t seconds) { return std::clamp<int64_t>(seconds, 0, 60); }

// A missing setting gets the default, whereas a stored 0 is kept because it means the cooldown is
// switched off.
int64_t EffectiveIntroSpacebarCooldown(std::optional<int64_t> stored) {
  return stored ? ClampIntroSpacebarCooldown(*stored) : kDefaultIntroSpacebarCooldown;
}

// Reports the value as given, so callers pass it after clamping for the message to match what is
// in effect.
std::string IntroCooldownStatus(int64_t seconds) {
  if (seconds == 0) return "Post-Intro Cooldown disabled (0s)";
  return "Post-Intro Cooldown set to " + std::to_string(seconds) + "s";
}

// The range is not symmetric: -10 becomes -6 and 20 becomes 12.
int64_t ClampIntroBoostDB(int64_t db) { return std::clamp<int64_t>(db, -6, 12); }

std::string IntroBoostStatus(int64_t db) {
  // Only positive values need a plus sign added; 0 reads "0 dB" and -3 already carries its minus.
  if (db >= 1) return "Intro Boost: +" + std::to_string(db) + " dB";
  return "Intro Boost: " + std::to_string(db) + " dB";
}

// Identity, include, script and the two closing flags are written for every row, while the other
// fields appear only when they are set. Readers must therefore take a missing field as false, zero
// or empty. A field added here needs a matching read in readIntroItem or it is lost on the way
// back.
void writeIntroItemJson(JsonWriter& w, const IntroItem& r) {
  w.beginObject();
  w.field("id", r.ID).field("kind", r.Kind).field("role", r.Role).field("include", r.Include);
  if (r.Include1) w.field("include1", true);
  if (!r.Label1.empty()) w.field("label1", r.Label1);
  if (!r.Name1.empty()) w.field("name1", r.Name1);
  if (r.Include2) w.field("include2", true);
  if (!r.Label2.empty()) w.field("label2", r.Label2);
  if (!r.Name2.empty()) w.field("name2", r.Name2);
  w.field("script", r.Script);
  if (r.ScriptEdited) w.field("scriptEdited", true);
  if (!r.GeneratedScript.empty()) w.field("generatedScript", r.GeneratedScript);
  if (!r.AudioPath.empty()) w.field("audioPath", r.AudioPath);
  if (!r.AudioName.empty()) w.field("audioName", r.AudioName);
  if (!r.AudioSource.empty()) w.field("audioSource", r.AudioSource);
  if (r.AudioUpdatedAt != 0) w.field("audioUpdatedAt", r.AudioUpdatedAt);
  if (!r.AudioURL.empty()) w.field("audioUrl", r.AudioURL);
  w.field("audioReady", r.AudioReady).field("modified", r.Modified);
  w.endObject();
}

// An empty list is still written as an array, which readIntroItems keeps distinct from a missing
// or null one.
void writeIntroItemsJson(JsonWriter& w, const std::vector<IntroItem>& rows) {
  w.beginArray();
  for (const auto& r : rows) writeIntroItemJson(w, r);
  w.endArray();
}

// Measures the list by writing it out in full with the same writer functions, so the count
// includes escaping and field names. The cost grows with the list.
VoidResult checkIntroListSize(const std::vector<IntroItem>& rows) {
  JsonWriter w(true);
  writeIntroItemsJson(w, rows);
  // The text is taken out of the writer, which is not used again afterwards. A list of exactly the
  // limit passes. The shift by 20 turns bytes into MiB for the message, so 4194304 would show as
  // 4.
  if (std::move(w).str().size() > kIntroListLimit)
    return fail("introductions list too large to save (over " + std::to_string(kIntroListLimit >> 20) + " MiB)");
  return {};
}

// Reads the fields as stored and derives nothing: readiness and the modified flag may be out of
// date until normalizeIntroItems has run.
Result<IntroItem> readIntroItem(const json::Json& obj) {
  if (!obj.is_object()) return fail(std::string("json: cannot unmarshal ") + obj.type_name() + " into IntroItem");
  IntroItem r;
  json::FieldReader read(obj);
  read.read("id", r.ID)
      .read("kind", r.Kind)
      .read("role", r.Role)
      .read("include", r.Include)
      .read("include1", r.Include1)
      .read("label1", r.Label1)
      .read("name1", r.Name1)
      .read("include2", r.Include2)
      .read("label2", r.Label2)
      .read("name2", r.Name2)
      .read("script", r.Script)
      .read("scriptEdited", r.ScriptEdited)
      .read("generatedScript", r.GeneratedScript)
      .read("audioPath", r.AudioPath)
      .read("audioName", r.AudioName)
      .read("audioSource", r.AudioSource)
      .read("audioUpdatedAt", r.AudioUpdatedAt)
      .read("audioUrl", r.AudioURL)
      .read("audioReady", r.AudioReady)
      .read("modified", r.Modified);
  // The outcome of the whole chain is checked once, here. On an error the partly filled row is
  // discarded and the reader's error is passed on.
  if (!read.result()) return std::unexpected(read.result().error());
  return r;
}

// Has three outcomes: a missing or null member succeeds without a list, for which
// normalizeIntroItems supplies the defaults; an array succeeds with its rows, even if there are
// none; anything else is an error.
Result<std::optional<std::vector<IntroItem>>> readIntroItems(const json::Json& obj, std::string_view key) {
  const json::Json* list = json::findMember(obj, key);
  if (!list || list->is_null()) return std::optional<std::vector<IntroItem>>();
  if (!list->is_array())
    return fail(std::string("json: cannot unmarshal ") + list->type_name() + " into " + std::string(key));
  std::vector<IntroItem> rows;
  rows.reserve(list->size());
  for (const auto& item : *list) {
    // A null element becomes a default-constructed row instead of an error, so the rows after it
    // keep their positions.
    if (item.is_null()) {
      rows.emplace_back();
      continue;
    }
    auto row = readIntroItem(item);
    // One unreadable row fails the entire list, so a caller never receives a list with rows
    // silently missing.
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
  return std::optional<std::vector<IntroItem>>(std::move(rows));
}

}  // namespace vc::app
