// The main window as designed for a screen of 96 pixels per inch.
#include "Unit1.h"

namespace {

// Tahoma where the system has it; the form layer finds the closest font where it has not.
const TFont kTahoma10{.Name = "Tahoma", .Height = 13};
const TFont kTahoma12Bold{.Name = "Tahoma", .Height = 16, .Bold = true};

TFont Colored(TFont font, TColor color) {
  font.Color = color;
  return font;
}

// Eight lines joined by CR LF; the blanks at the ends of lines 2 and 6 belong to the text.
constexpr const char* kExplanation =
    "ЗЕЛВАРС v.9 при запуске автоматически осуществляет сбор статистики по\r\n"
    "использованию индексов во всех таблицах базы данных. За счет этого \r\n"
    "может достигаться ускорение при дальнейшей работе ЗЕЛВАРС. Реальный\r\n"
    "эффект от пересчета статистики зависит от многих факторов, и в некоторых\r\n"
    "случаях может отсутствовать. Операция пересчета статистики может\r\n"
    "занимать длительное время. Она выполняется долго в первый раз после \r\n"
    "включения компьютера. Очередной пересчет выполняется намного быстрее.\r\n"
    "Данная программа позволяет отключить сбор статистики.";

}  // namespace

const TFormDescription& Form1Description() {
  static const TFormDescription description{
      .Name = "Form1",
      .Caption = "ЗЕЛВАРС: средство для управления сбором статистики по индексам БД",
      .ClientWidth = 504,
      .ClientHeight = 236,
      .BorderStyle = TFormBorderStyle::Dialog,
      .Position = TPosition::ScreenCenter,
      .Color = clBtnFace,
      .Font = kTahoma10,
      .Controls =
          {
              {.Kind = TControlKind::Label,
               .Name = "Label1",
               .Left = 15,
               .Top = 11,
               .Width = 462,
               .Height = 128,
               .Font = Colored(kTahoma10, clBlue),
               .Caption = kExplanation},
              {.Kind = TControlKind::Label,
               .Name = "Label2",
               .Left = 16,
               .Top = 152,
               .Width = 206,
               .Height = 16,
               .Caption = "В данный момент сбор статистики:"},
              {.Kind = TControlKind::Label,
               .Name = "Label3",
               .Left = 227,
               .Top = 151,
               .Width = 54,
               .Height = 19,
               .Font = Colored(kTahoma12Bold, clGreen),
               .Caption = "Label3"},
              {.Kind = TControlKind::Button,
               .Name = "Button1",
               .Left = 32,
               .Top = 192,
               .Width = 445,
               .Height = 25,
               .Font = kTahoma12Bold,
               .Caption = "Button1"},
          },
  };
  return description;
}
