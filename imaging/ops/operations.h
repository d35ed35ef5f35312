// The image operations as one table: each with its parameters, their kinds, ranges and defaults, and
// the routine it runs. The command line (`op`, `op --list`) and the tests read this table.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace virmeya {

enum class OpParamKind { Int, Real, Colour, Choice };

struct OpParam {
  std::string name;
  OpParamKind kind;
  double lo = 0, hi = 0;              // Int and Real
  std::string fallback;               // default as text; empty: the parameter is required
  std::vector<std::string> choices;   // Choice
};

// The parameters' values as text, every one checked and present.
struct OpValues {
  std::map<std::string, std::string> text;
  double real(const std::string& k) const;
  int integer(const std::string& k) const;
  bool flag(const std::string& k) const { return integer(k) != 0; }
  const std::string& word(const std::string& k) const { return text.at(k); }
  Bgr colour(const std::string& k) const;
};

struct ImageOperation {
  std::string name;
  std::vector<OpParam> params;
  // The picture is replaced by the result (size-changing operations make a new one).
  std::function<void(Bitmap&, const OpValues&)> run;
};

std::span<const ImageOperation> imageOperations();
// By name, whatever the letter case; nullptr when there is none.
const ImageOperation* findImageOperation(const std::string& name);

// "name=lo..hi (целое), по умолчанию d" and the like, for the list and the messages.
std::string describeOpParam(const OpParam& p);
// Checks one value against its parameter (a choice is put in lower case); an empty string or the
// reason it is refused.
std::string checkOpValue(const OpParam& p, std::string& value);

}  // namespace virmeya
