#include "window/window_layout.h"

#include <stdexcept>

#include "core/terms/version.h"

namespace qxgpx {
namespace {

using enum ControlKind;
using enum TextAlignment;
using enum ControlFont;

// The three links are public pages about GPS data and the GPX format, written without
// "https://" to fit their labels.
constexpr std::array<ControlPlace, kControlCount> kControls = {{
    {"Label1_0", Label, 360, 180, 1515, 195, "來源檔(&S) *.CSV", Right, Dialog},
    {"txtSource", TextBox, 1980, 120, 4635, 330, "", Left, Dialog},
    {"cmdBrowse_0", Button, 6660, 120, 375, 375, "...", Centre, Dialog},
    {"Label1_1", Label, 360, 600, 1515, 195, "目的檔(&T) *.GPX", Right, Dialog},
    {"txtTarget", TextBox, 1980, 540, 4635, 330, "", Left, Dialog},
    {"cmdBrowse_1", Button, 6660, 540, 375, 315, "...", Centre, Dialog},
    {"Label1_2", Label, 330, 990, 2835, 195, "相隔多久(分鐘)以上視為不同航段", Right, Dialog},
    {"txtStep", TextBox, 3330, 930, 615, 330, "60", Left, Dialog},
    {"Label1_3", Label, 4620, 990, 1215, 195, "軌跡所在時區", Right, Dialog},
    {"cmbZone", ZoneList, 5910, 930, 1245, 300, "+08:00", Left, Dialog},
    {"chkPass", CheckBox, 1350, 1290, 255, 225, "", Left, Dialog},
    {"Label1_4", Label, 1620, 1320, 1305, 195, "自動忽略: 小於", Right, Dialog},
    {"txtMin", TextBox, 2940, 1290, 525, 270, "2", Left, Dialog},
    {"Label1_5", Label, 3510, 1320, 1245, 195, "km/h   或   大於", Centre, Dialog},
    {"txtMax", TextBox, 4800, 1290, 525, 270, "80", Left, Dialog},
    {"Label1_6", Label, 5370, 1320, 1485, 195, "km/h 的航點資料", Left, Dialog},
    {"labStatus", Label, 540, 1710, 4935, 255, "", Left, Status},
    {"labPoint", Label, 5580, 1710, 1515, 255, "", Right, Status},
    {"labLink_0", Label, 120, 2160, 795, 195, "相關連結:", Left, Dialog},
    {"labLink_1", Label, 540, 2400, 795, 195, "開放街圖:", Right, Dialog},
    {"labURL_0", Link, 1440, 2400, 2715, 195, "wiki.openstreetmap.org/wiki/GPX", Left, Underlined},
    {"labLink_2", Label, 240, 2700, 1095, 195, "作者部落格:", Right, Dialog},
    {"labURL_1", Link, 1440, 2700, 2715, 195, "en.wikipedia.org/wiki/GPX", Left, Underlined},
    {"labLink_3", Label, 60, 3000, 1275, 195, "GPS 官方網站:", Right, Dialog},
    {"labURL_2", Link, 1440, 3000, 2715, 195, "www.gps.gov", Left, Underlined},
    {"cmdExit", Button, 4740, 2640, 1155, 435, "結束(&X)", Centre, Dialog},
    {"cmdConvert", Button, 6000, 2640, 1635, 435, "開始轉換(&C)", Centre, Dialog},
    {"Label2", Label, 5520, 3180, 2235, 255, "可將檔案直接拖放到視窗上", Left, Dialog},
}};

}  // namespace

const std::array<ControlPlace, kControlCount>& windowControls() { return kControls; }

const ControlPlace& control(std::string_view name) {
    for (const ControlPlace& place : kControls) {
        if (place.name == name) return place;
    }
    throw std::invalid_argument("no control of that name");
}

std::string windowCaption() {
    return "GPS資料轉檔 for QX-318K  Version " + std::to_string(kVersionMajor) + "." +
           std::to_string(kVersionMinor) + "." + std::to_string(kVersionPatch);
}

}  // namespace qxgpx
