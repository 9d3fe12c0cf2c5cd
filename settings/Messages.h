#pragma once
// The replaceable texts of the settings-file unit. On Linux they are UTF-8.

namespace messages {

inline constexpr const char* kSectionNameMissing = "Не указано название секции. Имя файла: ";
inline constexpr const char* kKeyNameMissing = "Не указано название переменной. Имя файла: ";
inline constexpr const char* kFlushFailed = "Не удалось записать изменения в файл ";
inline constexpr const char* kValueHoldsZeroByte =
    "Значение содержит нулевой байт и не может быть записано. Имя файла: ";
// Names the file cannot hold; each is followed by the name and then by kFileNameFollows and
// the file's name.
inline constexpr const char* kSectionNameHoldsLineBreak =
    "Название секции не может содержать перевод строки";
inline constexpr const char* kKeyNameHoldsLineBreak =
    "Название переменной не может содержать перевод строки";
inline constexpr const char* kSectionNameHoldsZeroByte =
    "Название секции не может содержать нулевой байт";
inline constexpr const char* kKeyNameHoldsZeroByte =
    "Название переменной не может содержать нулевой байт";
inline constexpr const char* kSectionNameBlank = "Название секции не может состоять из пробелов";
inline constexpr const char* kKeyNameBlank = "Название переменной не может состоять из пробелов";
inline constexpr const char* kKeyNameHoldsEquals =
    "Название переменной не может содержать знак \"=\"";
inline constexpr const char* kKeyNameStartsWithBracket =
    "Название переменной не может начинаться со знака \"[\" (строка файла станет заголовком "
    "секции)";
inline constexpr const char* kKeyNameStartsWithSemicolon =
    "Название переменной не может начинаться со знака \";\" (строка файла станет комментарием)";
inline constexpr const char* kFileNameFollows = ". Имя файла: ";
// Stands for one line break in a stored value.
inline constexpr const char* kLineBreakToken = "<@\\n@>";

// The text forms of dates, times and numbers in a settings file. Only the first character
// of a separator counts; an empty separator text leaves the locale's separator in place.
inline constexpr const char* kValueDateFormat = "dd.mm.yyyy";
inline constexpr const char* kValueTimeFormat = "hh:nn:ss.zzzz";
inline constexpr const char* kValueDateSeparator = ".";
inline constexpr const char* kValueTimeSeparator = ":";
inline constexpr const char* kValueDecimalSeparator = ".";

}  // namespace messages
