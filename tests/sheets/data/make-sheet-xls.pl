#!/usr/bin/perl
# Writes sheet.xls, the workbook the spreadsheet reader tests compare with the
# same sheet built as .xlsx and .csv in the tests. Run once by hand
# (Debian: libspreadsheet-writeexcel-perl); the file is committed.
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

my $book = Spreadsheet::WriteExcel->new('sheet.xls') or die;
my $sheet = $book->add_worksheet('收款单');
my $date = $book->add_format(num_format => 'yyyy-mm-dd');
my @rows = (
    ['收款人', '金额', '日期', '备注'],
    ['张三', 1234.5, '2024-03-05', '现金'],
    ['李四', 0.1, '2023-12-31', ''],
    ['王五', 100, '2024-02-29', '含“引号”, 逗号'],
);
for my $r (0 .. $#rows) {
    for my $c (0 .. 3) {
        my $v = $rows[$r][$c];
        next if $v eq '';
        if ($r > 0 && $c == 1) { $sheet->write_number($r, $c, $v); }
        elsif ($r > 0 && $c == 2) { $sheet->write_date_time($r, $c, $v . 'T', $date); }
        else { $sheet->write_string($r, $c, $v); }
    }
}
my $second = $book->add_worksheet('第二页');
$second->write_string(0, 0, '{begin}');
$book->close();
