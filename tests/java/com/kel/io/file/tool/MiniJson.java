package com.kel.io.file.tool;

import java.util.LinkedHashMap;
import java.util.Map;

/** Reads back one flat JSON object (texts, integers, null), for checking --json output. */
final class MiniJson {

    private final String text;
    private int at;

    private MiniJson(String text) {
        this.text = text;
    }

    /** The members of a flat object: String, Long or null values. */
    static Map<String, Object> object(String text) {
        MiniJson reader = new MiniJson(text.trim());
        Map<String, Object> members = new LinkedHashMap<>();
        reader.expect('{');
        reader.space();
        if (reader.peek() == '}') {
            reader.at++;
        } else {
            do {
                reader.space();
                String name = reader.string();
                reader.space();
                reader.expect(':');
                reader.space();
                members.put(name, reader.value());
                reader.space();
            } while (reader.next() == ',');
            reader.at--;
            reader.expect('}');
        }
        if (reader.at != reader.text.length()) {
            throw new IllegalArgumentException("text after the object: " + text);
        }
        return members;
    }

    private Object value() {
        char c = peek();
        if (c == '"') {
            return string();
        }
        if (text.startsWith("null", at)) {
            at += 4;
            return null;
        }
        int start = at;
        if (c == '-') {
            at++;
        }
        while (at < text.length() && Character.isDigit(text.charAt(at))) {
            at++;
        }
        return Long.parseLong(text.substring(start, at));
    }

    private String string() {
        expect('"');
        StringBuilder out = new StringBuilder();
        for (char c = next(); c != '"'; c = next()) {
            if (c == '\\') {
                char escaped = next();
                switch (escaped) {
                    case 'u': out.append((char) Integer.parseInt(text.substring(at, at + 4), 16)); at += 4; break;
                    case 'n': out.append('\n'); break;
                    case 't': out.append('\t'); break;
                    default: out.append(escaped); break;
                }
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    private void space() {
        while (at < text.length() && Character.isWhitespace(text.charAt(at))) {
            at++;
        }
    }

    private char peek() {
        return at < text.length() ? text.charAt(at) : '\0';
    }

    private char next() {
        if (at >= text.length()) {
            throw new IllegalArgumentException("JSON ends early: " + text);
        }
        return text.charAt(at++);
    }

    private void expect(char c) {
        if (next() != c) {
            throw new IllegalArgumentException("expected " + c + " at " + (at - 1) + ": " + text);
        }
    }
}
