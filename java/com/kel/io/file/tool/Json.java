package com.kel.io.file.tool;

/** Builds one JSON object on a line: {@code {"name": value, ...}}. */
final class Json {

    private final StringBuilder text = new StringBuilder("{");

    /** Adds a text member; null is written as {@code null}. */
    Json put(String name, String value) {
        member(name);
        if (value == null) {
            text.append("null");
        } else {
            quote(value, text);
        }
        return this;
    }

    /** Adds a number member. */
    Json put(String name, long value) {
        member(name);
        text.append(value);
        return this;
    }

    /** Adds a number given as its decimal text; null is written as {@code null}. */
    Json putNumber(String name, String digits) {
        member(name);
        text.append(digits != null ? digits : "null");
        return this;
    }

    private void member(String name) {
        if (text.length() > 1) {
            text.append(", ");
        }
        quote(name, text);
        text.append(": ");
    }

    @Override
    public String toString() {
        return text + "}";
    }

    /** A JSON string literal: quotes, backslashes and control characters escaped. */
    static void quote(String value, StringBuilder out) {
        out.append('"');
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '"' || c == '\\') {
                out.append('\\').append(c);
            } else if (c < 0x20) {
                String hex = Integer.toHexString(c);
                out.append("\\u").append("0000", hex.length(), 4).append(hex);
            } else {
                out.append(c);
            }
        }
        out.append('"');
    }
}
