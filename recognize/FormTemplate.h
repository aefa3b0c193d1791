#pragma once
// A recognition turned into a template: page size, the straightened scan as
// the lightened background, one item per fill-in place with its kind's
// settings, the input order by position, the capital amount tied to its figures.
#include <QString>

class TZqTemplate;

namespace zq::rec {

struct Recognition;

// Replaces the template's content. Names left empty take the kind's default
// name (编辑框N, ...). Returns the names of the items made, in input order.
QStringList BuildTemplate(const Recognition& r, TZqTemplate& t);

// What was found, step by step, then one line per field:
// kind <TAB> name <TAB> x,y,w,h in mm <TAB> why.
QString ExplainText(const Recognition& r, const TZqTemplate& t);

} // namespace zq::rec
