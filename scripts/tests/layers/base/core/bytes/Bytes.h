#pragma once
int Bytes();
