#pragma once
// The class library's list of texts, reduced to what the settings files use.

#include <cstddef>
#include <string>
#include <vector>

#include "safeini/Export.h"

class SAFEINI_EXPORT TStrings {
 public:
  virtual ~TStrings() = default;

  void Clear() { items_.clear(); }
  void Add(std::string text) { items_.push_back(std::move(text)); }
  std::size_t Count() const { return items_.size(); }
  const std::string& operator[](std::size_t index) const { return items_[index]; }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::string> items_;
};

class SAFEINI_EXPORT TStringList : public TStrings {};
