#pragma once
// Checks and names over a whole template that the design surface, the
// designer and the template library share.
#include <QString>

class TZqTemplate;

// A fresh default name for a new item of a kind: the kind's prefix and the
// smallest number n >= 1 not yet taken (names compare ignoring ASCII case).
QString NewItemName(const TZqTemplate& tpl, int kind);

// The cheque-template check: the six cheque fields exist with their kinds.
// Returns false with the first problem in message; never throws.
bool CheckChequeTemplate(const TZqTemplate& tpl, QString& message);

// Whether items of a kind hold a value of their own (typed, picked or
// printed): the kinds whose names the cheque check looks for and whose values
// can go to a sub-table.
bool KindCarriesName(int kind);
