欢迎来到 Varsel！这是简体中文版。
Simplified Chinese edition.
