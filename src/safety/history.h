// The month history over the month backups (\Salary\BackB<yy>\Bala<yymm>.dbf, which the salary
// screen writes when it closes): the months kept, two months compared, one person across months.
// Only reads. Every list is CSV text (UTF-8) for the command line and the screens.
#pragma once

#include <string>
#include <vector>

namespace kelvara::safety {

// The months with a ledger backup, oldest first (yymm).
std::vector<std::string> backup_months();

// "kind,person,item,before,after": per item whose total differs a "total" line (person blank),
// then per person "new" (in `later` only), "gone" (in `earlier` only) and "changed" per item whose
// amount differs. kelvara::Error (NotFound) naming the file when a month has no backup.
std::string compare_months(const std::string& earlier, const std::string& later);

// "month,item,amount": the person's amounts of every item that is not 0, month by month, over the
// backups of `year` (yy; every backup when empty).
std::string person_history(const std::string& pcode, const std::string& year = {});

}  // namespace kelvara::safety
