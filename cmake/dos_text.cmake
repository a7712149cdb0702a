# Copies the text file IN to OUT as DOS text, every line ended by CR LF.
cmake_policy(VERSION 3.20)
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
