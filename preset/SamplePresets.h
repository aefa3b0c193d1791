#pragma once
// The preset data a first run's data folder comes with, so that the sample
// bills bound to it (the invoice's buyer, the cheque's payee) can be filled by
// picking a customer from the first day on.
#include "store/Database.h"

namespace zq {

inline constexpr char16_t kSampleCustomerTable[] = u"客户";

// The table "客户" (名称, 地址, 邮编, 开户行, 账号) with a few customers. A
// database that has the table already is left as it is.
void InstallSampleCustomers(Database& db);

} // namespace zq
