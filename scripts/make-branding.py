#!/usr/bin/env python3
"""Writes the program's own branding file "zqbp.oi": a 32-bit length n and n
scrambled bytes (each byte from the second on XOR the first) holding a 32-bit
count and that many GBK texts, each a 32-bit length and its bytes; a JPEG logo
may follow. Usage: make-branding.py OUT [LOGO.jpg]"""
import struct
import sys

TEXTS = [
    "票据打印",                 # 0 product title
    "https://zqbp.example.org",  # 1 home page
    "",                          # 2 not used
    "support@zqbp.example.org",  # 3 e-mail
    "",                          # 4 service telephone
    "zqbp 开发者",               # 5 copyright holder
    "",                          # 6 supervisor
    "", "",                      # 7, 8 not used
]


def main():
    key = 0x5A
    body = struct.pack("<i", len(TEXTS))
    for t in TEXTS:
        b = t.encode("gbk")
        body += struct.pack("<i", len(b)) + b
    block = bytes([key]) + bytes(c ^ key for c in body)
    out = struct.pack("<i", len(block)) + block
    if len(sys.argv) > 2:
        with open(sys.argv[2], "rb") as f:
            out += f.read()
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
